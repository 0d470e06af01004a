// The application in a sway session: sway 1.7 headless with XWayland, a keyboard on its seat that
// keeps the seat's own keymap (tests/support/virtual_keys), a native GTK window that records what
// it receives, and sway's binding for Ctrl+Alt+D running "zarvo --toggle", the one line the
// settings give. The dictation's text, ʻ intact, lands in the native window through Zarvo's
// virtual keyboard and is counted as inserted; an X window then still gets it the X way.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/diktovka_tarixi.h"
#include "app/ilova_jarayoni.h"
#include "app/native_text_window.h"
#include "app/sway_session.h"
#include "core/yollar.h"
#include "platform/x11/x11_test_clients.h"
#include "support/kutish.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

constexpr const char* kMatn = "Oʻzbekiston gʻalabasi";

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// One dictation by the bound hot key: the first press starts it, the second ends it.
void dictate(const test::SwaySession& sway) {
  constexpr const char* kYozmoqda = "mikrofon: birinchi namunalar keldi";
  const std::size_t recordings = count(test::logMatni(), kYozmoqda);
  const int run = sway.bindingsRun();
  // Presses less than 0.4 s apart count as one.
  test::kut(0.5);
  ASSERT_TRUE(sway.press("Control_L+Alt_L+d"));
  ASSERT_TRUE(test::waitFor([&] { return sway.bindingsRun() == run + 1; }, 10)) << "sway's binding did not run";
  ASSERT_TRUE(test::waitFor([&] { return count(test::logMatni(), kYozmoqda) > recordings; }, 20)) << test::logMatni();
  // Presses less than 0.4 s apart count as one.
  test::kut(0.5);
  ASSERT_TRUE(sway.press("Control_L+Alt_L+d"));
}

TEST(SwayE2E, TheBoundHotKeyDictatesIntoANativeWindowAndAnXWindowStillGetsItTheXWay) {
  test::IlovaMuhiti muhit;
  test::SwaySession sway({{"Ctrl+Alt+d", std::string(ZARVO_SINOV_ILOVASI) + " --toggle"}});
  ASSERT_TRUE(sway.ok()) << sway.why();
  std::vector<std::unique_ptr<test::ScopedEnv>> env;
  for (const auto& [k, v] : sway.env()) env.push_back(std::make_unique<test::ScopedEnv>(k, v));
  test::ScopedEnv matn("ZARVO_SINOV_MATNI", kMatn);
  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();

  test::SeatKeyboard keyboard(sway);
  ASSERT_TRUE(keyboard.ready());
  // Opened after the application's windows, it takes the keyboard from them.
  test::NativeTextWindow oyna(sway);
  ASSERT_TRUE(oyna.waitForFocus()) << "the native window never had the keyboard";

  dictate(sway);
  EXPECT_TRUE(test::waitFor([&] { return oyna.text() == kMatn; }, 20)) << oyna.text() << "\n" << test::logMatni();
  EXPECT_TRUE(test::logdaKut("virtual-keyboard orqali yuborildi")) << test::logMatni();
  ASSERT_TRUE(test::waitFor([] { return !DiktovkaTarixi(Yollar::diktovkaTarixi()).oqi().empty(); }, 10));
  EXPECT_EQ(DiktovkaTarixi(Yollar::diktovkaTarixi()).oqi().at(0).matn, kMatn);

  // A new X window takes the keyboard; sway's binding still hears the hot key.
  test::TestReceiver xOyna;
  ASSERT_TRUE(sway.waitForFocus(SwayFocus::xWindow));
  dictate(sway);
  EXPECT_TRUE(test::waitFor([&] { return xOyna.text() == kMatn; }, 20)) << xOyna.text() << "\n" << test::logMatni();
  EXPECT_TRUE(test::logdaKut("Ctrl+V yuborildi (down=true up=true)")) << test::logMatni();
  EXPECT_EQ(oyna.text(), kMatn);
}

}  // namespace
}  // namespace zarvo
