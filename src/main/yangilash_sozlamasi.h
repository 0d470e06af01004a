// The update controller and updater of the running application, as the entry builds them: the
// standard defaults, real clocks, the main loop's timers, logind's wake signal, the build's feed,
// key and servers, the per-user install layout of /proc/self/exe and Qt's quit. Main thread, once a
// QApplication exists.
#pragma once

#include "update/linux_updater.h"
#include "update/yangilovchi.h"

namespace zarvo {

Yangilovchi::Sozlama yangilovchiSozlamasi();
LinuxUpdater::Sozlama linuxUpdaterSozlamasi();

}  // namespace zarvo
