#include "app/qt_x11_app.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace zarvo::test {
namespace {

// Owns the application and ends it when the test run ends: Qt cannot be torn down among the
// static destructors at exit.
class QtEnvironment final : public ::testing::Environment {
 public:
  void TearDown() override { app.reset(); }
  std::unique_ptr<QGuiApplication> app;
};

QtEnvironment* const environment =
    static_cast<QtEnvironment*>(::testing::AddGlobalTestEnvironment(new QtEnvironment));  // gtest owns it

}  // namespace

void ensureQtX11App() {
  if (environment->app) return;
  if (!std::getenv("DISPLAY")) throw std::runtime_error("needs DISPLAY (scripts/test starts Xvfb)");
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  static int argc = 1;
  static char name[] = "zarvo-test";
  static char* argv[] = {name, nullptr};
  environment->app = std::make_unique<QGuiApplication>(argc, argv);
}

void pumpQt() { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }

}  // namespace zarvo::test
