// What the updater needs of the running Qt application: quitting, and a job at quit. Main thread
// only; a QCoreApplication must exist.
#pragma once

#include <functional>

namespace zarvo {

// Ends the main loop at once, whatever the windows say; the process then exits normally.
void ilovadanChiq();
// Runs ish once the main loop is about to end (QCoreApplication::aboutToQuit).
void chiqishdaBajar(std::function<void()> ish);

// Qt's xcb plugin ends the process (exit(1), on the main thread, inside the loop) as soon as it
// finds its own X connection broken, right after warning "The X11 connection broke". uzildi runs
// at that warning instead, once, on the main thread; it is the orderly quit from there and ends the
// process itself (should it return, Qt's exit follows).
void qtXUlanishiUzilganda(std::function<void()> uzildi);

}  // namespace zarvo
