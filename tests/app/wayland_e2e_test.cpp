// The application as a Wayland session starts it (XWayland's DISPLAY beside the compositor's): its
// windows still open on X.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/ilova_jarayoni.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

class WaylandE2E : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test"; }

  test::IlovaMuhiti muhit_;
  // As GNOME and KDE set them; no compositor listens on that name.
  test::ScopedEnv qt_{"QT_QPA_PLATFORM", "wayland"};
  test::ScopedEnv wayland_{"WAYLAND_DISPLAY", "wayland-zarvo-sinov"};
  test::ScopedEnv sessiya_{"XDG_SESSION_TYPE", "wayland"};
};

TEST_F(WaylandE2E, WindowsStayOnXWhateverTheDesktopAsksOfQt) {
  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {});
  ASSERT_TRUE(test::logdaKut("Qt platformasi: xcb")) << test::logMatni();
  EXPECT_TRUE(test::oynaniKut("Zarvo")) << test::logMatni();
}

}  // namespace
}  // namespace zarvo
