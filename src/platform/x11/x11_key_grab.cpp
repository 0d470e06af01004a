#include "platform/x11/x11_key_grab.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>

#include "platform/x11/x11_connection_loss.h"
#include "platform/x11/x11_error_trap.h"

namespace zarvo {
namespace {

// The modifier bit whose keys include keysym's key, 0 when none does (NumLock is usually Mod2).
unsigned modifierMaskOf(Display* dpy, KeySym keysym) {
  KeyCode code = XKeysymToKeycode(dpy, keysym);
  if (code == 0) return 0;
  XModifierKeymap* map = XGetModifierMapping(dpy);
  if (!map) return 0;
  unsigned mask = 0;
  for (int mod = 0; mod < 8 && mask == 0; ++mod)
    for (int i = 0; i < map->max_keypermod; ++i)
      if (map->modifiermap[mod * map->max_keypermod + i] == code) {
        mask = 1u << mod;
        break;
      }
  XFreeModifiermap(map);
  return mask;
}

// Longer than any usual auto-repeat delay (X defaults to 660 ms), shorter than a deliberate
// second press after a lost release.
constexpr unsigned long kRepeatGapMs = 1000;

}  // namespace

std::unique_ptr<X11KeyGrab> X11KeyGrab::open(std::function<void()> onPress) {
  auto display = X11Display::open();
  if (!display) return nullptr;
  return std::unique_ptr<X11KeyGrab>(new X11KeyGrab(std::move(display), std::move(onPress)));
}

X11KeyGrab::X11KeyGrab(std::unique_ptr<X11Display> display, std::function<void()> onPress)
    : display_(std::move(display)), onPress_(std::move(onPress)) {
  Display* dpy = display_->get();
  Bool supported = False;
  // Without this a held key sends release/press pairs; with it only repeated presses, which
  // the held_ flag swallows.
  XkbSetDetectableAutoRepeat(dpy, True, &supported);
  detectableRepeat_ = supported;
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { run(); });
}

X11KeyGrab::~X11KeyGrab() {
  call([this] {
    releaseOnThread();
    return 0;
  });
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  std::uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
  thread_.join();
  ::close(wakeFd_);
}

int X11KeyGrab::grab(unsigned keycode, unsigned mods) {
  return call([this, keycode, mods] { return grabOnThread(keycode, mods); });
}

void X11KeyGrab::release() {
  call([this] {
    releaseOnThread();
    return 0;
  });
}

int X11KeyGrab::call(std::function<int()> job) {
  std::packaged_task<int()> task(std::move(job));
  auto result = task.get_future();
  {
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(task));
  }
  std::uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
  return result.get();
}

void X11KeyGrab::run() {
  Display* dpy = display_->get();
  std::array<pollfd, 2> fds{{{display_->fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}}};
  for (;;) {
    for (;;) {
      std::packaged_task<int()> job;
      {
        std::lock_guard lock(mu_);
        if (jobs_.empty()) {
          if (stopping_) return;
          break;
        }
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
    handleEvents();
    XFlush(dpy);
    fds[0].revents = fds[1].revents = 0;
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    // The server went away: the connection's calls now fail at once (x11_connection_loss.h); only
    // the jobs and the stop are left to wait for.
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) || x11ConnectionLost()) fds[0].fd = -1;
    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      (void)!::read(wakeFd_, &count, sizeof count);
    }
  }
}

void X11KeyGrab::handleEvents() {
  Display* dpy = display_->get();
  while (XPending(dpy) > 0) {
    XEvent event;
    XNextEvent(dpy, &event);
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      continue;
    }
    if (!grabbed_ || (event.type != KeyPress && event.type != KeyRelease)) continue;
    if (event.xkey.keycode != keycode_) continue;
    if (event.type == KeyRelease) {
      // Without detectable auto-repeat a repeat is a release and a press with the same time.
      if (XEventsQueued(dpy, QueuedAfterReading) > 0) {
        XEvent next;
        XPeekEvent(dpy, &next);
        if (next.type == KeyPress && next.xkey.keycode == keycode_ && next.xkey.time == event.xkey.time) {
          XNextEvent(dpy, &next);
          lastPress_ = next.xkey.time;
          continue;
        }
      }
      held_ = false;
      continue;
    }
    unsigned state = event.xkey.state & (ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask |
                                         Mod4Mask | Mod5Mask) & ~lockVariantMask();
    if (state != mods_) continue;
    // Repeats of a held key follow each other closely; a press long after the last one means its
    // release never reached us (another client's grab took it), so it counts as a new press.
    bool repeat = held_ && event.xkey.time - lastPress_ < kRepeatGapMs;
    lastPress_ = event.xkey.time;
    if (repeat) continue;
    held_ = true;
    if (onPress_) onPress_();
  }
}

unsigned X11KeyGrab::lockVariantMask() const { return LockMask | numLockMask_; }

std::array<unsigned, 4> X11KeyGrab::lockVariants() const {
  return {0u, static_cast<unsigned>(LockMask), numLockMask_, LockMask | numLockMask_};
}

int X11KeyGrab::grabOnThread(unsigned keycode, unsigned mods) {
  releaseOnThread();
  Display* dpy = display_->get();
  Window root = DefaultRootWindow(dpy);
  numLockMask_ = modifierMaskOf(dpy, XK_Num_Lock);
  const auto variants = lockVariants();
  X11ErrorTrap trap(dpy);
  for (unsigned extra : variants)
    XGrabKey(dpy, static_cast<int>(keycode), mods | extra, root, False, GrabModeAsync, GrabModeAsync);
  int error = trap.finish();
  if (error != 0) {
    // Undo the variants that did succeed; ungrabbing one we never held does nothing.
    for (unsigned extra : variants) XUngrabKey(dpy, static_cast<int>(keycode), mods | extra, root);
    trap.finish();
    return error;
  }
  keycode_ = keycode;
  mods_ = mods;
  grabbed_ = true;
  held_ = false;
  return 0;
}

void X11KeyGrab::releaseOnThread() {
  if (!grabbed_) return;
  Display* dpy = display_->get();
  Window root = DefaultRootWindow(dpy);
  X11ErrorTrap trap(dpy);
  for (unsigned extra : lockVariants())
    XUngrabKey(dpy, static_cast<int>(keycode_), mods_ | extra, root);
  trap.finish();
  grabbed_ = false;
  held_ = false;
}

}  // namespace zarvo
