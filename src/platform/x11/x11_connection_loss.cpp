/*
 * Turns Xlib's process-wide I/O error callback into one handler call and a flag that stays set.
 */
#include "platform/x11/x11_connection_loss.h"

#include <X11/Xlib.h>

#include <atomic>

namespace zarvo {
namespace {

std::atomic<void (*)()> lostHandler{nullptr};
std::atomic<bool> reported{false};

int onIoError(Display*) {
  // exchange() lets only the first loss through, and the flag is set even with no handler stored.
  if (!reported.exchange(true))
    if (auto* lost = lostHandler.load()) lost();
  return 0;
}

void stayAlive(Display*, void*) {}

}  // namespace

void watchX11ConnectionLoss(void (*lost)()) {
  lostHandler = lost;
  XSetIOErrorHandler(onIoError);
}

bool x11ConnectionLost() { return reported.load(); }

void keepOnX11ConnectionLoss(Display* dpy) {
  if (dpy) XSetIOErrorExitHandler(dpy, stayAlive, nullptr);
}

}  // namespace zarvo
