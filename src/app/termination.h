// Ends the Qt event loop cleanly on SIGINT and SIGTERM. The handler only writes to a pipe; the
// quit itself runs on the GUI thread. Call once, after the QCoreApplication exists.
#pragma once

namespace zarvo {

void quitOnTerminationSignals();

}  // namespace zarvo
