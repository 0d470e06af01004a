// Worker jobs over Qt's global thread pool. Call after the QApplication exists.
#pragma once

#include "core/fon_ish.h"

namespace zarvo {

FonIsh qtFon();

}  // namespace zarvo
