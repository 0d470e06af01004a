// X11Display: one private connection to the X server named by $DISPLAY.
//
// Each platform facility opens its own connection and uses it from one thread at a time, so Xlib
// needs no thread locking. open() gives none when there is no X server (no $DISPLAY, a Wayland
// session without XWayland, a refused connection). The connection closes with the object.
#pragma once

#include <memory>
#include <optional>

using Display = struct _XDisplay;

namespace zarvo {

class X11Display {
 public:
  static std::unique_ptr<X11Display> open();
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  Display* get() const { return dpy_; }
  // The connection's file descriptor, for waiting on its events with poll().
  int fd() const;
  // True when the server offers the XTEST extension (synthetic key presses).
  bool hasXTest() const;

 private:
  explicit X11Display(Display* dpy) : dpy_(dpy) {}
  Display* dpy_;
};

}  // namespace zarvo
