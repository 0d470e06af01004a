// Ends the Qt event loop cleanly on SIGINT and SIGTERM, and hands the X connection's loss, met on
// any thread, to the main thread. The signal handler and reportXConnectionLost() only write to a
// pipe; what follows runs on the GUI thread. Call once, after the QCoreApplication exists.
#pragma once

#include <functional>

namespace zarvo {

// xUzildi runs on the main thread once reportXConnectionLost() was called; it is the orderly quit
// from there (it does not return to the loop).
void quitOnTerminationSignals(std::function<void()> xUzildi);

// Any thread, any time (it only writes a byte; a signal handler may call it): the X connection is
// lost. Does nothing before quitOnTerminationSignals().
void reportXConnectionLost();

}  // namespace zarvo
