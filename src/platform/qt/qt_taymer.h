// The main loop's timers over QTimer. Call on the main thread once a QCoreApplication exists.
// A job may end or replace its own timer while it runs.
#pragma once

#include "core/taymer.h"

namespace zarvo {

Rejalashtiruvchi qtRejalashtiruvchi();

}  // namespace zarvo
