// Shift+F10 opens the context menu of the control that has the keyboard, as the Menu key does (the
// Linux desktop's convention; many laptops have no Menu key). One filter on the application serves
// every window: a control offers its menu once, through its context-menu event. A Shift+F10 taken
// by a shortcut or by a filter installed later (the hot-key recorder) never reaches it. Main
// thread, once, after the QApplication exists; the filter lives as long as the application.
#pragma once

namespace zarvo {

void openContextMenusWithShiftF10();

}  // namespace zarvo
