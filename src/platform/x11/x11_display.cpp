#include "platform/x11/x11_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace zarvo {

std::unique_ptr<X11Display> X11Display::open() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return nullptr;
  return std::unique_ptr<X11Display>(new X11Display(dpy));
}

X11Display::~X11Display() { XCloseDisplay(dpy_); }

int X11Display::fd() const { return ConnectionNumber(dpy_); }

bool X11Display::hasXTest() const {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  return XTestQueryExtension(dpy_, &eventBase, &errorBase, &major, &minor);
}

void X11Display::takeKeymapChanges() {
  // The round trip puts every change the server made before it in the queue.
  XSync(dpy_, False);
  while (XPending(dpy_) > 0) {
    XEvent event;
    XNextEvent(dpy_, &event);
    if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
  }
}

}  // namespace zarvo
