// The main queue over the Qt event loop: installs a poster that runs jobs on the GUI thread.
// Call once on the GUI thread after the QApplication exists.
#pragma once

namespace zarvo {

void installQtMainQueue();

}  // namespace zarvo
