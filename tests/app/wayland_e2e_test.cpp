// The application as a Wayland session starts it (XWayland's DISPLAY beside the compositor's): its
// windows still open on X, a key the desktop binds to "zarvo --toggle" dictates through the running
// copy, and a desktop portal's GlobalShortcuts (stood in for on the session's bus) binds the hot key.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "app/diktovka_tarixi.h"
#include "app/ilova_jarayoni.h"
#include "core/yollar.h"
#include "platform/dbus/standin_portal.h"
#include "platform/x11/x11_test_clients.h"
#include "support/kutish.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

// How many times the log holds matn.
std::size_t logdaSoni(const std::string& matn) {
  const std::string log = test::logMatni();
  std::size_t n = 0;
  for (std::size_t i = log.find(matn); i != std::string::npos; i = log.find(matn, i + 1)) ++n;
  return n;
}
constexpr const char* kToggle = "toggle fired";
constexpr const char* kYozyapti = "mikrofon: birinchi namunalar keldi";

std::size_t tarixSoni() { return DiktovkaTarixi(Yollar::diktovkaTarixi()).oqi().size(); }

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

TEST_F(WaylandE2E, ThePortalsShortcutDictatesOncePerPressAndTheSettingsShowItsKeys) {
  test::StandInPortal portal(R"({"trigger": "Ctrl+Alt+D"})");
  ASSERT_TRUE(portal.ready());
  test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", portal.address());
  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
  ASSERT_TRUE(test::logdaKut("portal: umumiy tugma bogʻlandi: «Ctrl+Alt+D»")) << test::logMatni();
  EXPECT_EQ(portal.calls("BindShortcuts").at(0)["shortcuts"][0][1]["preferred_trigger"], "CTRL+ALT+d");

  // One press that the portal and the X grab both hear (an X window has the keyboard) toggles once.
  portal.control("Activate");
  test::hotkeyBos();
  ASSERT_TRUE(test::logdaKut("toggle oʻtkazib yuborildi")) << test::logMatni();
  ASSERT_TRUE(test::logdaKut(kYozyapti)) << test::logMatni();
  EXPECT_EQ(logdaSoni(kToggle), 1u) << test::logMatni();
  test::kut(0.5);  // the repeat filter
  portal.control("Activate");
  ASSERT_TRUE(test::waitFor([] { return tarixSoni() == 1; }, 20)) << test::logMatni();
  EXPECT_EQ(logdaSoni(kToggle), 2u) << test::logMatni();

  // The settings show the portal's keys, and follow the desktop's settings.
  ASSERT_TRUE(test::sozlamalarniOch());
  const std::string bogliq = "Wayland seansi: tugmani ish stoli portali beradi — barcha oynalarda ishlaydi.";
  EXPECT_TRUE(test::logdaKut("sozlamalar tugmasi: «Ctrl+Alt+D» «" + bogliq)) << test::logMatni();
  portal.control("ChangeTrigger", "Super+D");
  EXPECT_TRUE(test::logdaKut("sozlamalar tugmasi: «Super+D» «" + bogliq)) << test::logMatni();

  // The portal ends the session: told in words, the settings and the banner fall back to the X grab,
  // which still dictates.
  test::LogKuzatuvchi keyin;
  auto keyinKut = [&](const std::string& matn) {
    return test::waitFor([&] { return keyin.yangi().find(matn) != std::string::npos; }, 20);
  };
  portal.control("CloseSessions");
  ASSERT_TRUE(keyinKut("hotkey: portal tugmasi endi ishlamaydi (Umumiy tugma seansi yopildi)")) << keyin.yangi();
  EXPECT_TRUE(keyinKut("sozlamalar tugmasi: «Ctrl+Alt+D» «Wayland seansi: ish stoli portali tugmani hali "
                       "bogʻlamagan — hozircha faqat X oynalarida ishlaydi.»"))
      << keyin.yangi();
  EXPECT_TRUE(keyinKut("ruxsat banneri: «Diktovka tugmasi faqat X oynalarida ishlaydi: ish stoli portali uni hali "
                       "bogʻlamagan.»"))
      << keyin.yangi();
  test::hotkeyBos();
  ASSERT_TRUE(test::waitFor([] { return logdaSoni(kYozyapti) == 2; }, 20)) << test::logMatni();
  test::kut(0.5);
  test::hotkeyBos();
  EXPECT_TRUE(test::waitFor([] { return tarixSoni() == 2; }, 20)) << test::logMatni();
  EXPECT_EQ(logdaSoni(kToggle), 4u) << test::logMatni();
}

}  // namespace
}  // namespace zarvo
