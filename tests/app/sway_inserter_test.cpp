// The insertion on sway 1.7 headless with XWayland, Qt on XWayland as the application runs: an X
// window of the session (a test receiver) and a native GTK window that records what it receives.
// While the native window has the keyboard, XTest's keys reach no one there (sway may leave the X
// input focus on the last X window), so neither a paste nor typing the X way is ever counted as
// inserted; with no native way given, the text is not inserted and the native window stays empty.
// Once the X window has the keyboard, it gets the text the X way, each mode counted as inserted.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/inserter.h"
#include "app/native_text_window.h"
#include "app/session_qt_app.h"
#include "app/sway_session.h"
#include "core/defaults.h"
#include "core/prefs.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/qt/qt_taymer.h"
#include "platform/sway/sway_ipc.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_test_clients.h"
#include "platform/x11/x11_typist.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

using namespace std::chrono_literals;

void pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }

TEST(SwayInserter, TheXWayCountsOnlyWhileAnXWindowHasTheKeyboard) {
  test::TempHome home;
  test::SwaySession sway;
  ASSERT_TRUE(sway.ok()) << sway.why();
  test::SessionQtApp app(sway.env());
  installQtMainQueue();
  const std::unique_ptr<X11Display> x11 = X11Display::open();
  ASSERT_TRUE(x11);

  // The X window first: it had the keyboard last when the native window takes it.
  test::TestReceiver xWindow;
  ASSERT_TRUE(sway.waitForFocus(SwayFocus::xWindow));
  test::NativeTextWindow native(sway);
  ASSERT_TRUE(sway.waitForFocus(SwayFocus::nativeWindow));

  Defaults settings(home.config() / "defaults.json");
  const std::string socket = sway.ipcSocket();
  Inserter inserter(qtRejalashtiruvchi(), &X11Typist::open, *x11, settings,
                    {.wayland = true,
                     .native = nullptr,
                     .keyboardOnXWindow = [&] { return askSwayFocus(socket, 250ms) == SwayFocus::xWindow; }});
  const auto insert = [&](const std::string& text) {
    std::optional<Inserter::Oqibat> outcome;
    EXPECT_TRUE(inserter.insert(text, [&](Inserter::Oqibat o) { outcome = o; }));
    EXPECT_TRUE(test::waitFor([&] { return outcome.has_value(); }, 20, pump));
    return outcome;
  };

  for (const InsertMode mode : {InsertMode::fast, InsertMode::slow}) {
    SCOPED_TRACE(mode == InsertMode::fast ? "fast" : "slow");
    Prefs::setInsertMode(settings, mode);
    EXPECT_EQ(insert("Oʻzbekiston"), Inserter::Oqibat::yetmadi);
  }
  EXPECT_EQ(native.text(), "");
  EXPECT_EQ(xWindow.text(), "");

  ASSERT_TRUE(sway.command("[shell=\"xwayland\"] focus"));
  ASSERT_TRUE(sway.waitForFocus(SwayFocus::xWindow));
  std::string expected;
  for (const InsertMode mode : {InsertMode::fast, InsertMode::slow}) {
    SCOPED_TRACE(mode == InsertMode::fast ? "fast" : "slow");
    Prefs::setInsertMode(settings, mode);
    const std::string text = mode == InsertMode::fast ? "gʻoya " : "oʻsdi";
    expected += text;
    EXPECT_EQ(insert(text), Inserter::Oqibat::kiritildi);
    EXPECT_TRUE(test::waitFor([&] { return xWindow.text() == expected; }, 10, pump)) << xWindow.text();
  }
  EXPECT_EQ(native.text(), "");
}

}  // namespace
}  // namespace zarvo
