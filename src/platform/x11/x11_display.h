// X11Display: one private connection to the X server named by $DISPLAY.
//
// The application opens one at start (src/main/) and hands it to the main thread's short X work:
// keyboard-map look-ups (x11_keysyms.h) and clipboard snapshots. The key grab and the typist open
// their own, as they use them on threads of their own. Xlib runs without thread locking here, so a
// connection is used from one thread at a time. open() gives none when there is no X server (no
// $DISPLAY, a Wayland session without XWayland, a refused connection). The connection closes with
// the object. Its loss leaves the process running (x11_connection_loss.h): calls then fail at once.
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
  // Takes in what the server sent up to now (one round trip): keymap changes are applied, so the
  // look-ups that follow see the current map; other events waiting on the connection are dropped.
  void takeKeymapChanges();
  // Whether an X window has the keyboard (two round trips): the X input focus is a window, not None,
  // PointerRoot or the root, and, where a window manager keeps _NET_ACTIVE_WINDOW on the root, that
  // names a window too. Under XWayland a native Wayland window having the keyboard looks like the
  // former on sway and like the latter on mutter (whose own unseen window then holds the X focus);
  // keys sent through XTest then reach no one. Only the compositor knows for sure: on sway its IPC
  // is asked beside this (platform/sway).
  bool keyboardOnXWindow() const;

 private:
  explicit X11Display(Display* dpy) : dpy_(dpy) {}
  Display* dpy_;
};

}  // namespace zarvo
