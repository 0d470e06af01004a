// The application as a Wayland session starts it (XWayland's DISPLAY beside the compositor's): its
// windows still open on X, and a key the desktop binds to "zarvo --toggle" dictates through the
// running copy.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "app/diktovka_tarixi.h"
#include "app/ilova_jarayoni.h"
#include "core/yollar.h"
#include "platform/x11/x11_test_clients.h"
#include "support/kutish.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

// zarvo --toggle as a desktop's shortcut runs it, through the launcher the build installs (the
// running copy is the test application, which listens where the application does): its exit
// status and everything it printed.
std::pair<int, std::string> toggle() {
  std::string chiqish;
  FILE* p = ::popen("'" ZARVO_BIN "' --toggle 2>&1", "r");
  if (!p) return {-1, ""};
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) chiqish += buf;
  const int holat = ::pclose(p);
  return {WIFEXITED(holat) ? WEXITSTATUS(holat) : -1, chiqish};
}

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

TEST_F(WaylandE2E, ToggleDictatesThroughTheRunningCopyAndSaysWhenNoneRuns) {
  const auto [holat, matn] = toggle();
  EXPECT_EQ(holat, 1);
  EXPECT_NE(matn.find("Zarvo ishlamayapti"), std::string::npos) << matn;

  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
  EXPECT_EQ(toggle().first, 0);
  ASSERT_TRUE(test::logdaKut("record start: ok")) << test::logMatni();
  ASSERT_TRUE(test::logdaKut("mikrofon: birinchi namunalar keldi")) << test::logMatni();
  // Presses less than 0.4 s apart count as one.
  test::kut(0.5);
  EXPECT_EQ(toggle().first, 0);
  ASSERT_TRUE(test::waitFor([] { return !DiktovkaTarixi(Yollar::diktovkaTarixi()).oqi().empty(); }, 20))
      << test::logMatni();
  EXPECT_EQ(DiktovkaTarixi(Yollar::diktovkaTarixi()).oqi().at(0).matn, "Salom, dunyo");
}

}  // namespace
}  // namespace zarvo
