// The application in a GNOME Wayland session: mutter 43 headless with XWayland, a native GTK window
// that has the keyboard, and the desktop portal's RemoteDesktop stood in for on the session's bus
// (tests/support/portal_standin.py: the person's consent given by the script, the keys pressed
// through mutter's own org.gnome.Mutter.RemoteDesktop). A dictation toggled by "zarvo --toggle",
// as GNOME's custom shortcut runs it, reaches the native window through the portal, ʻ intact, and
// is counted as inserted.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/diktovka_tarixi.h"
#include "app/ilova_jarayoni.h"
#include "app/mutter_session.h"
#include "core/yollar.h"
#include "platform/dbus/standin_portal.h"
#include "platform/x11/x11_test_clients.h"
#include "support/kutish.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

constexpr const char* kMatn = "Oʻzbekiston gʻalabasi";

bool toggle() { return std::system((std::string(ZARVO_SINOV_ILOVASI) + " --toggle").c_str()) == 0; }

TEST(MutterE2E, DictationReachesANativeWindowThroughTheRemoteDesktopPortal) {
  test::MutterSession mutter;
  ASSERT_TRUE(mutter.ok()) << mutter.why();
  test::StandInPortal portal(R"({"forward": "mutter"})", mutter.busAddress());
  ASSERT_TRUE(portal.ready());

  test::IlovaMuhiti muhit;
  std::vector<std::unique_ptr<test::ScopedEnv>> env;
  for (const auto& [k, v] : mutter.env()) env.push_back(std::make_unique<test::ScopedEnv>(k, v));
  test::ScopedEnv matn("ZARVO_SINOV_MATNI", kMatn);
  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();

  // Opened after the application's windows, it takes the keyboard from them.
  test::NativeTextWindow oyna(mutter);
  ASSERT_TRUE(oyna.waitForFocus()) << "the native window never had the keyboard";

  // The X key grab hears nothing while a native window has the keyboard: the desktop's shortcut.
  ASSERT_TRUE(toggle());
  ASSERT_TRUE(test::logdaKut("mikrofon: birinchi namunalar keldi")) << test::logMatni();
  // Presses less than 0.4 s apart count as one.
  test::kut(0.5);
  ASSERT_TRUE(toggle());

  EXPECT_TRUE(test::waitFor([&] { return oyna.text() == kMatn; }, 20)) << oyna.text() << "\n" << test::logMatni();
  EXPECT_TRUE(test::logdaKut("remote-desktop portal orqali yuborildi")) << test::logMatni();
  EXPECT_EQ(portal.calls("Start").size(), 1u);
  ASSERT_TRUE(test::waitFor([] { return !DiktovkaTarixi(Yollar::diktovkaTarixi()).oqi().empty(); }, 10));
  EXPECT_EQ(DiktovkaTarixi(Yollar::diktovkaTarixi()).oqi().at(0).matn, kMatn);
}

}  // namespace
}  // namespace zarvo
