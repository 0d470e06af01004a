// The insertion into a native window of a GNOME Wayland session: mutter 43 headless with XWayland,
// a native GTK window that has the keyboard, Qt on XWayland as the application runs, and the
// desktop portal's RemoteDesktop stood in for on the session's bus (tests/support/portal_standin.py:
// the person's consent given by the script, the keys pressed through mutter's own
// org.gnome.Mutter.RemoteDesktop). Two dictations in a row land whole, ʻ intact, each counted as
// inserted: the second checks that the paste waits until mutter has taken in the new clipboard,
// which it otherwise pastes stale about one time in six.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/inserter.h"
#include "app/mutter_session.h"
#include "app/session_qt_app.h"
#include "core/defaults.h"
#include "platform/dbus/remote_desktop_input.h"
#include "platform/dbus/standin_portal.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/qt/qt_taymer.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_typist.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

TEST(MutterInserter, DictationsReachANativeWindowThroughTheRemoteDesktopPortal) {
  test::TempHome home;
  test::MutterSession mutter;
  ASSERT_TRUE(mutter.ok()) << mutter.why();
  test::StandInPortal portal(R"({"forward": "mutter"})", mutter.busAddress());
  ASSERT_TRUE(portal.ready());
  test::NativeTextWindow window(mutter);
  ASSERT_TRUE(window.waitForFocus()) << "the native window never had the keyboard";

  test::SessionQtApp app(mutter.env());
  installQtMainQueue();
  const std::unique_ptr<X11Display> x11 = X11Display::open();
  ASSERT_TRUE(x11);
  Defaults settings(home.config() / "defaults.json");
  RemoteDesktopInput native(settings, mutter.busAddress());
  Inserter inserter(qtRejalashtiruvchi(), &X11Typist::open, *x11, settings, {.wayland = true, .native = &native});

  std::vector<Inserter::Oqibat> outcomes;
  std::string expected;
  for (const std::string text : {"Oʻzbekiston gʻalabasi. ", "Gʻoʻza oʻsdi."}) {
    expected += text;
    const std::size_t before = outcomes.size();
    ASSERT_TRUE(inserter.insert(text, [&](Inserter::Oqibat o) { outcomes.push_back(o); }));
    // The outcome comes with the clipboard's restore, once the text was taken.
    EXPECT_TRUE(test::pump([&] { return outcomes.size() > before && window.text() == expected; }, 20))
        << window.text();
  }
  EXPECT_EQ(window.text(), expected);
  EXPECT_EQ(outcomes, (std::vector<Inserter::Oqibat>{Inserter::Oqibat::kiritildi, Inserter::Oqibat::kiritildi}));
  EXPECT_EQ(portal.calls("Start").size(), 1u);
}

}  // namespace
}  // namespace zarvo
