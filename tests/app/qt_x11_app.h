// The Qt application of an app test that needs the real X server (the clipboard): created once
// per process on the xcb platform, whatever QT_QPA_PLATFORM says. pumpQt() runs its pending events,
// so that this process answers clipboard requests while a test waits.
#pragma once

namespace zarvo::test {

void ensureQtX11App();
void pumpQt();

}  // namespace zarvo::test
