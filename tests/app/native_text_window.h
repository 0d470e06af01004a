// NativeTextWindow: a native GTK window in a Wayland session of the tests (mutter's or sway's)
// that records the text it receives (tests/support/native_text_window.py). It ends with the object
// (SIGTERM, then its folder goes).
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "support/temp_home.h"

namespace zarvo::test {

class MutterSession;
class SwaySession;

class NativeTextWindow {
 public:
  explicit NativeTextWindow(const MutterSession& session);
  explicit NativeTextWindow(const SwaySession& session);
  ~NativeTextWindow();
  NativeTextWindow(const NativeTextWindow&) = delete;
  NativeTextWindow& operator=(const NativeTextWindow&) = delete;

  // Waits until the window has the keyboard (GTK hears it only from a seat with a keyboard: on
  // sway, once a virtual keyboard is there; SwaySession::waitForFocus asks sway itself).
  bool waitForFocus(double seconds = 20) const;
  // What it holds now.
  std::string text() const;

 private:
  explicit NativeTextWindow(std::vector<std::pair<std::string, std::string>> env);

  TempDir dir_;
  pid_t pid_ = -1;
};

}  // namespace zarvo::test
