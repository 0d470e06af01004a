// Worker jobs of the dictation over Qt's global thread pool. Call after the QApplication exists.
#pragma once

#include "app/diktovka_qismlari.h"

namespace zarvo {

FonIsh qtFon();

}  // namespace zarvo
