// Ctrl+Q quits from every window of the application: dialogs, the model-download window and any
// other window without a menu of its own. A window whose menu binds Ctrl+Q handles it through its
// menu as before; only a Ctrl+Q that no shortcut took reaches chiq. Main thread, once, after the
// QApplication exists; the filter lives as long as the application.
#pragma once

#include <functional>

namespace zarvo {

void ctrlQBilanChiq(std::function<void()> chiq);

}  // namespace zarvo
