// SessionQtApp: this process as Zarvo runs in a Wayland session of the tests: the session's
// variables (MutterSession::env, SwaySession::env) set over the process's for the object's life,
// Qt on the session's XWayland (xcb), and the application object made. One at a time per process.
#pragma once

#include <QGuiApplication>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_home.h"

namespace zarvo::test {

class SessionQtApp {
 public:
  explicit SessionQtApp(const std::vector<std::pair<std::string, std::string>>& sessionEnv);
  SessionQtApp(const SessionQtApp&) = delete;
  SessionQtApp& operator=(const SessionQtApp&) = delete;

 private:
  std::vector<std::unique_ptr<ScopedEnv>> env_;
  int argc_ = 1;
  char name_[11] = "zarvo-test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QGuiApplication> app_;
};

}  // namespace zarvo::test
