// X11KeyGrab: one global key combination, grabbed on the root window so that its presses reach us
// whatever window has the focus.
//
// open() makes a private X connection and an event thread that reads it (its own: that thread waits
// on it all the time, and Xlib runs without thread locking); none without an X server.
// onPress runs on that event thread, once per press: the auto-repeat of a held combination fires
// nothing more until the key is released. grab() and release() may be called from any thread and
// wait for the event thread to carry them out. Destroying the object releases the grab, stops the
// thread and closes the connection; onPress is not called after the destructor returns.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/x11/x11_display.h"

namespace zarvo {

class X11KeyGrab {
 public:
  static std::unique_ptr<X11KeyGrab> open(std::function<void()> onPress);
  ~X11KeyGrab();
  X11KeyGrab(const X11KeyGrab&) = delete;
  X11KeyGrab& operator=(const X11KeyGrab&) = delete;

  // Replaces the current grab with keycode under the X modifier mask mods (ShiftMask, ControlMask,
  // Mod1Mask, Mod4Mask, ...), taken also with CapsLock, NumLock and both, so the combination works
  // whatever those locks are. All four or none: on failure nothing stays grabbed. Returns 0, or the
  // X error code (BadAccess when another client holds the combination, BadValue for a key code
  // outside the keyboard's range).
  int grab(unsigned keycode, unsigned mods);
  // Releases the current grab, if any.
  void release();

  // Whether the server honours detectable auto-repeat for this connection (logged by callers).
  bool detectableAutoRepeat() const { return detectableRepeat_; }

 private:
  explicit X11KeyGrab(std::unique_ptr<X11Display> display, std::function<void()> onPress);
  int call(std::function<int()> job);
  void run();
  void handleEvents();
  int grabOnThread(unsigned keycode, unsigned mods);
  void releaseOnThread();
  unsigned lockVariantMask() const;
  std::array<unsigned, 4> lockVariants() const;

  std::unique_ptr<X11Display> display_;
  std::function<void()> onPress_;
  bool detectableRepeat_ = false;
  int wakeFd_ = -1;

  std::mutex mu_;
  std::deque<std::packaged_task<int()>> jobs_;
  bool stopping_ = false;

  // Event-thread state.
  unsigned keycode_ = 0;
  unsigned mods_ = 0;
  bool grabbed_ = false;
  bool held_ = false;
  unsigned long lastPress_ = 0;
  unsigned numLockMask_ = 0;

  std::thread thread_;
};

}  // namespace zarvo
