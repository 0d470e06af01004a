/*
 * Checks how a shortcut is loaded, saved, displayed and translated to and from X modifier bits,
 * and then how HotKey behaves with real key grabs on an X server. The storage tests work on a
 * settings file in a temporary directory. The grab tests share a fixture whose keyboard sends keys
 * through the server and whose counter goes up with each press the HotKey reports. Those tests
 * install a HotKey first, send keys, and pump the main loop before they read the counter.
 */
#include "app/hot_key.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include "core/defaults.h"
#include "platform/x11/x11_key_grab.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_test_clients.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"

// After gtest: X.h defines None as a macro.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace zarvo {
namespace {

using test::TestKeyboard;

// Load takes the stored key code and modifiers together or not at all: if either is missing or out
// of range, the whole default comes back, label included. Only a missing label is tolerated, and
// shows as "?".
TEST(HotKeyStore, LoadRules) {
  // Not the usual key, so that a default made elsewhere shows.
  const HotKeyConfig standart{52, 0x1800, "D"};
  // An empty optional means the key is not written to the store at all, which differs from a
  // stored zero: "no modifiers" writes 0, "mods missing" writes nothing.
  struct Case {
    const char* name;
    std::optional<std::int64_t> keyCode, mods;
    std::optional<std::string> label;
    HotKeyConfig expected;
  };
  // X key codes run from 8 to 255, so 7 and 256 are the nearest values outside. 4'294'967'296 is
  // 2^32: cut to 32 bits, 2^32 + 0x1800 would become the valid 0x1800, so the range has to be
  // checked before the value is narrowed.
  const Case cases[] = {
      {"nothing stored", std::nullopt, std::nullopt, std::nullopt, standart},
      {"stored", 41, 0x1100, "F", {41, 0x1100, "F"}},
      {"label missing", 41, 0x1000, std::nullopt, {41, 0x1000, "?"}},
      {"shift alone", 41, 0x200, "F", standart},
      {"no modifiers", 41, 0, "F", standart},
      {"negative key code", -1, 0x1800, "F", standart},
      {"key code above 32 bits", 4'294'967'296, 0x1800, "F", standart},
      {"mods above 32 bits", 41, 4'294'967'296 + 0x1800, "F", standart},
      {"not an X key code (low)", 7, 0x1800, "F", standart},
      {"not an X key code (high)", 256, 0x1800, "F", standart},
      {"mods missing", 41, std::nullopt, "F", standart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each row, or a value stored by one row would fill a gap that the next
    // row tests.
    test::TempDir dir;
    Defaults store(dir.path() / "defaults.json");
    if (c.keyCode) store.setInt(HotKeyStore::kKeyCode, *c.keyCode);
    if (c.mods) store.setInt(HotKeyStore::kMods, *c.mods);
    if (c.label) store.setText(HotKeyStore::kLabel, *c.label);
    HotKeyConfig got = HotKeyStore::load(store, standart);
    EXPECT_EQ(got.keyCode, c.expected.keyCode);
    EXPECT_EQ(got.carbonModifiers, c.expected.carbonModifiers);
    EXPECT_EQ(got.label, c.expected.label);
  }
}

TEST(HotKeyStore, DefaultIsControlAltWithTheKeyOfD) {
  const auto x11 = X11Display::open();
  ASSERT_TRUE(x11);
  HotKeyConfig c = HotKeyConfig::standart(*x11);
  // The key code of D depends on the keymap of the running server, so it is looked up rather than
  // written as a number.
  EXPECT_EQ(c.keyCode, TestKeyboard().keycode(XK_d));
  EXPECT_EQ(c.carbonModifiers, 0x1800u);
  EXPECT_EQ(c.displayString(), "Ctrl+Alt+D");
}

TEST(HotKeyStore, SaveThenLoad) {
  test::TempDir dir;
  Defaults store(dir.path() / "defaults.json");
  HotKeyStore::save({65, 0x1200, "Space"}, store);
  // The fallback differs from the saved shortcut in all three fields, so a load that fell back to
  // it could not pass.
  HotKeyConfig got = HotKeyStore::load(store, {40, 0x1800, "D"});
  EXPECT_EQ(got.keyCode, 65u);
  EXPECT_EQ(got.carbonModifiers, 0x1200u);
  EXPECT_EQ(got.label, "Space");
}

TEST(HotKeyConfig, DisplayAndModifierRules) {
  // 0x1b00 is 0x1000 (Ctrl) + 0x800 (Alt) + 0x200 (Shift) + 0x100 (Super), and the text lists them
  // in that order.
  EXPECT_EQ((HotKeyConfig{40, 0x1b00, "X"}.displayString()), "Ctrl+Alt+Shift+Super+X");
  EXPECT_EQ((HotKeyConfig{40, 0x300, "?"}.displayString()), "Shift+Super+?");
  // One of Ctrl, Alt or Super is required; Shift alone is not enough. 0x6000 is not zero but holds
  // none of the known bits, so comparing the modifiers with zero would not do.
  for (auto [mods, enough] : std::initializer_list<std::pair<std::uint32_t, bool>>{
           {0x1000, true}, {0x800, true}, {0x100, true}, {0x200, false}, {0x0, false}, {0x6000, false}})
    EXPECT_EQ((HotKeyConfig{40, mods, "X"}.modifikatorYetarli()), enough) << mods;
  EXPECT_EQ((HotKeyConfig{40, 0x1b00, "X"}.x11Modifiers()), unsigned(ControlMask | Mod1Mask | ShiftMask | Mod4Mask));
}

// The opposite direction to x11Modifiers(): from the state of an X key event to the stored bits.
TEST(HotKeyConfig, CarbonModifiersOfAnXState) {
  EXPECT_EQ(carbonModifiers(ControlMask | Mod1Mask), 0x1800u);
  EXPECT_EQ(carbonModifiers(ShiftMask | Mod4Mask), 0x300u);
  // Locks and the other modifiers do not count.
  EXPECT_EQ(carbonModifiers(LockMask | Mod2Mask | Mod3Mask | Mod5Mask), 0u);
}

TEST(HotKeyConfig, KeyLabels) {
  struct Case {
    unsigned long keysym;
    unsigned keycode;
    const char* label;
  };
  // The key code matters only when the keysym gives no label: Shift_L on key 50 becomes "Key50",
  // and no keysym on key 76 becomes "Key76". 0x010002bb is a Unicode keysym, 0x01000000 plus the
  // code point U+02BB. Upper-casing may lengthen the text, as ß becomes "SS".
  const Case cases[] = {
      {XK_space, 65, "Space"}, {XK_Return, 36, "↩"},    {XK_F5, 71, "F5"},        {XK_F12, 96, "F12"},
      {XK_Prior, 112, "⇞"},     {XK_a, 38, "A"},        {XK_ssharp, 20, "SS"},  // full upper-casing
      {0x010002bb, 200, "ʻ"},   {XK_Escape, 9, "⎋"},    {XK_Shift_L, 50, "Key50"},  // no character
      {0, 76, "Key76"},
  };
  for (const auto& c : cases) EXPECT_EQ(keyLabelForKeysym(c.keysym, c.keycode), c.label) << c.keycode;
}

// A HotKey under the real X server, counting its presses on the test's main loop.
class HotKeyX11 : public ::testing::Test {
 protected:
  // Locks belong to the server and outlast the test, so one left on would reach the next test. A
  // tap toggles, hence only a lock that is on gets one. Caps Lock has a fixed mask, while the one
  // for Num Lock depends on the keymap.
  void TearDown() override {
    for (unsigned long lock : {XK_Caps_Lock, XK_Num_Lock})
      if (keyboard.locked(lock == XK_Caps_Lock ? LockMask : keyboard.numLockMask())) keyboard.tap({lock});
  }
  // Presses the combination and waits until `presses` has reached at least `count`. A press that
  // should not count is checked by pressing ours after it: the grab hears them in order, so a
  // count past the one expected shows the first was taken.
  void pressUntil(const std::vector<unsigned long>& keys, int count) {
    keyboard.tap(keys);
    // The result of the wait is dropped: after a timeout the count is simply short, and the
    // caller's check of `presses` reports it.
    loop.runUntil([&] { return presses >= count; });
  }
  HotKeyConfig config(unsigned long keysym, const char* label) const {
    return HotKeyConfig{keyboard.keycode(keysym), CarbonMod::control | CarbonMod::option, label};
  }

  // Members are built in this order, and later ones use earlier ones: the store needs the
  // directory, and the default shortcut needs the keyboard.
  test::TestMainLoop loop;
  TestKeyboard keyboard;
  test::TempDir dir;
  Defaults store{dir.path() / "defaults.json"};
  const HotKeyConfig standart{keyboard.keycode(XK_d), CarbonMod::control | CarbonMod::option, "D"};
  int presses = 0;
  const std::function<void()> sana = [this] { ++presses; };
};

// An X grab matches the modifier state exactly, lock bits included, so the shortcut has to be
// heard with no lock, with Num Lock, and with Num Lock and Caps Lock together.
TEST_F(HotKeyX11, EachPressPostsOnceWhateverTheLocks) {
  HotKey hotKey(sana, &X11KeyGrab::open, store, standart);
  ASSERT_TRUE(hotKey.install());
  pressUntil({XK_Control_L, XK_Alt_L, XK_d}, 1);
  EXPECT_EQ(presses, 1);
  keyboard.tap({XK_Num_Lock});
  // Without this check a tap that did not switch the lock on would make the next press repeat the
  // first case.
  ASSERT_TRUE(keyboard.locked(keyboard.numLockMask()));
  pressUntil({XK_Control_L, XK_Alt_L, XK_d}, 2);
  keyboard.tap({XK_Caps_Lock});
  pressUntil({XK_Control_L, XK_Alt_L, XK_d}, 3);
  EXPECT_EQ(presses, 3);
  // Another combination of the same key is not ours.
  keyboard.tap({XK_Control_L, XK_d});
  // Had Ctrl+D counted, the total would reach 5; draining the loop lets such a surplus show before
  // the check.
  pressUntil({XK_Control_L, XK_Alt_L, XK_d}, 4);
  loop.drain();
  EXPECT_EQ(presses, 4);
}

TEST_F(HotKeyX11, HoldingTheKeysDownPostsOnce) {
  HotKey hotKey(sana, &X11KeyGrab::open, store, standart);
  ASSERT_TRUE(hotKey.install());
  for (auto key : {XK_Control_L, XK_Alt_L, XK_d}) keyboard.press(key);
  loop.runFor(2.0);  // long enough for the server to auto-repeat many times
  for (auto key : {XK_d, XK_Alt_L, XK_Control_L}) keyboard.release(key);
  // The hold gives 1 and this press gives 2. Counted repeats would push the total higher, and a
  // hold that never ended would keep it lower.
  pressUntil({XK_Control_L, XK_Alt_L, XK_d}, 2);
  loop.drain();
  EXPECT_EQ(presses, 2);
}

TEST_F(HotKeyX11, ACombinationHeldByAnotherClientFailsAndTheOldOneStays) {
  HotKey hotKey(sana, &X11KeyGrab::open, store, standart);
  ASSERT_TRUE(hotKey.install());
  // Moving to Ctrl+Alt+F gives up Ctrl+Alt+D, which the other client could not grab while this one
  // held it.
  ASSERT_TRUE(hotKey.apply(config(XK_f, "F")));
  // Another application takes Ctrl+Alt+D first, as some desktops do.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XGrabKey(other, keyboard.keycode(XK_d), ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync,
           GrabModeAsync);
  // Xlib buffers requests, so the grab must reach the server before ours is tried. It covers the
  // combination without locks only, and that one conflict is enough for apply to fail.
  XSync(other, False);

  const HotKeyResult band = hotKey.apply(config(XK_d, "D"));
  ASSERT_FALSE(band);
  EXPECT_EQ(band.error().kind, HotKeyError::taken);
  EXPECT_NE(band.error().text.find("Ctrl+Alt+D"), std::string::npos) << band.error().text;
  ASSERT_TRUE(hotKey.joriy());
  EXPECT_EQ(hotKey.joriy()->label, "F");
  pressUntil({XK_Control_L, XK_Alt_L, XK_f}, 1);
  EXPECT_EQ(presses, 1);

  // At launch the stored (default) shortcut is taken: install says so, and nothing is stored.
  HotKey atLaunch(sana, &X11KeyGrab::open, store, standart);
  const HotKeyResult ochilmadi = atLaunch.install();
  ASSERT_FALSE(ochilmadi);
  EXPECT_EQ(ochilmadi.error().kind, HotKeyError::taken);
  EXPECT_FALSE(atLaunch.joriy());
  // Both HotKeys share this store, so this also shows that the successful apply of Ctrl+Alt+F
  // wrote nothing: saving is a separate step.
  EXPECT_FALSE(store.has(HotKeyStore::kKeyCode));
  EXPECT_NE(HotKey::bandXabari(HotKeyStore::load(store, standart)).find("Ctrl+Alt+D"), std::string::npos);

  // Closing a connection releases its grabs, so the apply that failed above now succeeds.
  XCloseDisplay(other);
  EXPECT_TRUE(hotKey.apply(config(XK_d, "D")));
}

// A key code the X server refuses and no X server at all are kinds of their own, not a taken key.
TEST_F(HotKeyX11, OtherFailuresHaveTheirOwnKinds) {
  HotKey hotKey(sana, &X11KeyGrab::open, store, standart);
  ASSERT_TRUE(hotKey.install());
  // Key code 7 lies below the X minimum of 8, so the server rejects the value itself instead of
  // reporting a conflict with another client.
  const HotKeyResult rad = hotKey.apply(HotKeyConfig{7, CarbonMod::control | CarbonMod::option, "?"});
  ASSERT_FALSE(rad);
  EXPECT_EQ(rad.error().kind, HotKeyError::refused);
  EXPECT_EQ(hotKey.joriy()->label, HotKeyStore::load(store, standart).label);

  // An opener that returns a null grab stands for a missing X server.
  HotKey xsiz(sana, [](std::function<void()>) { return std::unique_ptr<X11KeyGrab>(); }, store, standart);
  const HotKeyResult yoq = xsiz.install();
  ASSERT_FALSE(yoq);
  EXPECT_EQ(yoq.error().kind, HotKeyError::noXServer);
}

TEST_F(HotKeyX11, ApplyingTheRegisteredShortcutAgainSucceeds) {
  HotKey hotKey(sana, &X11KeyGrab::open, store, standart);
  ASSERT_TRUE(hotKey.install());
  // The HotKey's own grab must not be mistaken for another client's, and applying it twice must
  // not make one press count twice.
  EXPECT_TRUE(hotKey.apply(HotKeyStore::load(store, standart)));
  pressUntil({XK_Control_L, XK_Alt_L, XK_d}, 1);
  EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace zarvo
