#include "platform/x11/x11_error_trap.h"

#include <X11/Xlib.h>

#include <atomic>

namespace zarvo {
namespace {

std::mutex trapMutex;
std::atomic<Display*> trapped{nullptr};
std::atomic<int> firstError{0};
XErrorHandler previousHandler = nullptr;

int trapHandler(Display* dpy, XErrorEvent* event) {
  if (dpy == trapped.load()) {
    int none = 0;
    firstError.compare_exchange_strong(none, event->error_code);
    return 0;
  }
  return previousHandler ? previousHandler(dpy, event) : 0;
}

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* dpy) : lock_(trapMutex), dpy_(dpy) {
  // Errors of earlier requests belong to no trap; settle them under the old handler first.
  XSync(dpy_, False);
  firstError = 0;
  trapped = dpy_;
  previousHandler = XSetErrorHandler(trapHandler);
}

X11ErrorTrap::~X11ErrorTrap() {
  XSync(dpy_, False);
  XSetErrorHandler(previousHandler);
  trapped = nullptr;
}

int X11ErrorTrap::finish() {
  XSync(dpy_, False);
  return firstError.exchange(0);
}

}  // namespace zarvo
