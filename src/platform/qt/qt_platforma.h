// The command line Zarvo hands Qt's application object: the program's own arguments with
// "-platform xcb" after them, so that its windows stay on X (XWayland in a Wayland session) whatever
// platform a desktop asks of Qt programs. Its overlay must never take the keyboard, which under Qt's
// Wayland plugin it would, and its clipboard and synthetic keys live on X. The argument wins over
// QT_QPA_PLATFORM ("wayland" on many desktops) and, unlike that variable, reaches no program Zarvo
// starts. A QT_QPA_PLATFORM of "offscreen" or "minimal" is kept: those draw nowhere, as only a
// headless run asks.
//
// Build it before the application object, keep it while that lives (Qt keeps argv and takes its own
// arguments out of it), and give Qt argc() and argv(). Plain C++, no Qt.
#pragma once

#include <string>
#include <vector>

namespace zarvo {

class QtBuyruqQatori {
 public:
  // qtPlatformasi: QT_QPA_PLATFORM as the environment has it (null when unset).
  QtBuyruqQatori(int argc, char** argv, const char* qtPlatformasi);
  QtBuyruqQatori(const QtBuyruqQatori&) = delete;
  QtBuyruqQatori& operator=(const QtBuyruqQatori&) = delete;

  int& argc() { return argc_; }
  char** argv() { return ptrs_.data(); }
  // The platform Qt will load: "xcb", or the headless one kept.
  const std::string& platforma() const { return platforma_; }

 private:
  std::vector<std::string> args_;
  std::vector<char*> ptrs_;
  int argc_ = 0;
  std::string platforma_;
};

}  // namespace zarvo
