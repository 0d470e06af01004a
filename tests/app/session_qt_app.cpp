/*
 * Variables are set before QGuiApplication is constructed, because Qt chooses its platform then;
 * xcb goes last to override the session's.
 */
#include "app/session_qt_app.h"

namespace zarvo::test {

SessionQtApp::SessionQtApp(const std::vector<std::pair<std::string, std::string>>& sessionEnv) {
  for (const auto& [k, v] : sessionEnv) env_.push_back(std::make_unique<ScopedEnv>(k, v));
  env_.push_back(std::make_unique<ScopedEnv>("QT_QPA_PLATFORM", "xcb"));
  app_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

}  // namespace zarvo::test
