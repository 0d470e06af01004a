// Timers and worker jobs of the dictation over Qt: one-shot QTimers on the main loop and the
// global thread pool. Call on the main thread after the QApplication exists.
#pragma once

#include "app/diktovka_qismlari.h"

namespace zarvo {

// A timer whose job runs from the event loop, never from inside the QTimer's own signal, so the
// job may drop or replace its own handle.
Taymer qtTaymer();
FonIsh qtFon();

}  // namespace zarvo
