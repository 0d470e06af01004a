// What the updater needs of the running Qt application: quitting, and a job at quit. Main thread
// only; a QCoreApplication must exist.
#pragma once

#include <functional>

namespace zarvo {

// Ends the main loop at once, whatever the windows say; the process then exits normally.
void ilovadanChiq();
// Runs ish once the main loop is about to end (QCoreApplication::aboutToQuit).
void chiqishdaBajar(std::function<void()> ish);

}  // namespace zarvo
