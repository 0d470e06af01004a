// The virtual keyboard on sway 1.7 headless with its XWayland: a text with ʻ and another script
// reaches a native GTK window whole, typed under an extended keymap that XWayland takes too, and
// XWayland's keyboard map ends as it began, so X key grabs still find their keys.
#include <gtest/gtest.h>
// After GoogleTest, whose own None Xlib's macro would replace.
#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/native_text_window.h"
#include "app/sway_session.h"
#include "platform/wayland/virtual_keyboard.h"
#include "platform/wayland/virtual_keyboard_input.h"
#include "support/daemon.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"

namespace zarvo {
namespace {

// XWayland's whole keyboard map: every key code's keysyms.
std::vector<KeySym> keyboardMap(Display* d) {
  int min = 0, max = 0, perCode = 0;
  XDisplayKeycodes(d, &min, &max);
  KeySym* syms = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &perCode);
  std::vector<KeySym> map(syms, syms + (max - min + 1) * perCode);
  XFree(syms);
  return map;
}

TEST(SwayVirtualKeyboard, TheTextReachesANativeWindowAndXWaylandKeepsItsKeymap) {
  test::TempHome home;
  test::SwaySession sway;
  ASSERT_TRUE(sway.ok()) << sway.why();
  // A keyboard on the seat, as a person's is: GTK takes the keyboard focus only from a seat with one.
  auto held = VirtualKeyboard::open(sway.waylandDisplay(), std::chrono::seconds(10));
  ASSERT_TRUE(held) << held.error().text;
  ASSERT_TRUE((*held)->upload((*held)->seatKeymap()));
  ASSERT_TRUE((*held)->sync());
  test::NativeTextWindow native(sway);
  ASSERT_TRUE(native.waitForFocus());

  const std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(sway.display().c_str()), XCloseDisplay);
  ASSERT_TRUE(x);
  const std::vector<KeySym> before = keyboardMap(x.get());

  test::TestMainLoop loop;
  VirtualKeyboardInput input(sway.waylandDisplay());
  std::optional<NativeInput::Outcome> outcome;
  std::string reason;
  const std::string text = "Oʻzbekiston gʻalabasi — Ёлка\nikkinchi qator";
  input.insert(text, [&](NativeInput::Outcome o, std::string why) {
    outcome = o;
    reason = std::move(why);
  });
  ASSERT_TRUE(loop.runUntil([&] { return outcome.has_value(); }, 20));
  EXPECT_EQ(outcome, NativeInput::Outcome::delivered) << reason;
  EXPECT_TRUE(test::waitForDaemon([&] { return native.text() == text; }, 20)) << native.text();
  // XWayland hears the seat's keymap again after the text; the map settles back to the first one.
  EXPECT_TRUE(test::waitForDaemon([&] { return keyboardMap(x.get()) == before; }, 20));
}

}  // namespace
}  // namespace zarvo
