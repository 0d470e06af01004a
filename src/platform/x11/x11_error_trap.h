// X11ErrorTrap: catches the X protocol errors of the requests made on one connection while the
// trap lives, instead of Xlib's default handler, which ends the process.
//
// Construct it, make the requests, then call finish(): it waits for the server to process them
// (XSync) and returns the first error code (BadAccess, BadValue, ...) or 0 (Success). Errors of
// other connections go to the handler that was installed before. Traps of different threads run
// one after another (Xlib's error handler is process-wide); a trap must not be nested.
#pragma once

#include <mutex>

using Display = struct _XDisplay;

namespace zarvo {

class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(Display* dpy);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Syncs and returns the first error since construction (or the last finish()), 0 when none.
  int finish();

 private:
  std::unique_lock<std::mutex> lock_;
  Display* dpy_;
};

}  // namespace zarvo
