#include "platform/x11/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "platform/x11/x11_connection_loss.h"

namespace zarvo {

std::unique_ptr<X11Display> X11Display::open() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return nullptr;
  keepOnX11ConnectionLoss(dpy);
  return std::unique_ptr<X11Display>(new X11Display(dpy));
}

X11Display::~X11Display() {
  // After a loss Xlib keeps the connection locked for the thread that met it, which may be gone:
  // closing would wait for it for ever. The process is ending anyway.
  if (!x11ConnectionLost()) XCloseDisplay(dpy_);
}

int X11Display::fd() const { return ConnectionNumber(dpy_); }

bool X11Display::hasXTest() const {
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  return XTestQueryExtension(dpy_, &eventBase, &errorBase, &major, &minor);
}

bool X11Display::keyboardOnXWindow() const {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(dpy_, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == DefaultRootWindow(dpy_)) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom active = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False);
  const bool read = XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), active, 0, 1, False, XA_WINDOW, &type, &format,
                                       &count, &after, &data) == Success;
  // No such property: no window manager says which window is active, the X focus alone tells.
  bool onWindow = true;
  if (read && type == XA_WINDOW && format == 32 && count == 1) onWindow = reinterpret_cast<unsigned long*>(data)[0] != None;
  if (data) XFree(data);
  return onWindow;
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
