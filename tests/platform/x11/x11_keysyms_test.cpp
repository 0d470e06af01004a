#include "platform/x11/x11_keysyms.h"

#include <gtest/gtest.h>

#include "platform/x11/x11_display.h"

// After gtest: X.h defines None as a macro.
#include <X11/Xlib.h>

namespace zarvo {
namespace {

TEST(X11Keysyms, UnicodeOfKeysym) {
  struct Case {
    unsigned long keysym;
    std::optional<char32_t> expected;
  };
  const Case cases[] = {
      {0x61, U'a'},           {0xe9, U'é'},       {0x010002bb, U'ʻ'},       {0x0101f44d, U'\U0001F44D'},
      {0xff0d, std::nullopt},  // Return is a function key, not a character
      {0x7f, std::nullopt},       {0x0100001b, std::nullopt},  // control characters
      {0x0100d800, std::nullopt},  // a lone surrogate
      {0x6c1, std::nullopt},       // an old national block (Cyrillic_a)
  };
  for (const auto& c : cases) EXPECT_EQ(keysymUnicode(c.keysym), c.expected) << std::hex << c.keysym;
}

TEST(X11Keysyms, KeysymOfCharacterRoundTrips) {
  for (char32_t cp : {U'a', U'~', U'ÿ', U'ʻ', U'ʼ', U'€', U'\U0001F44D'})
    EXPECT_EQ(keysymUnicode(unicodeKeysym(cp)), cp);
  EXPECT_EQ(unicodeKeysym(U'a'), 0x61u);
  EXPECT_EQ(unicodeKeysym(U'ʻ'), 0x010002bbu);
}

// The application keeps one connection for its look-ups: a change another client makes to the
// keyboard map after an earlier look-up shows in the next one.
TEST(X11Keysyms, LookUpsFollowChangesOfTheKeymap) {
  const auto x11 = X11Display::open();
  ASSERT_TRUE(x11) << "needs an X server on DISPLAY (scripts/test starts Xvfb)";
  unsigned spare = 255;
  while (spare >= 8 && x11KeysymOfKeycode(*x11, spare) != NoSymbol) --spare;
  ASSERT_GE(spare, 8u) << "the keymap has no key without symbols";
  const unsigned long sym = unicodeKeysym(U'ʻ');
  ASSERT_EQ(x11KeycodeOfKeysym(*x11, sym), std::nullopt);

  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  auto remap = [&](KeySym to) {
    XChangeKeyboardMapping(other, static_cast<int>(spare), 1, &to, 1);
    XSync(other, False);
  };
  remap(sym);
  EXPECT_EQ(x11KeysymOfKeycode(*x11, spare), sym);
  EXPECT_EQ(x11KeycodeOfKeysym(*x11, sym), spare);
  remap(NoSymbol);
  EXPECT_EQ(x11KeysymOfKeycode(*x11, spare), static_cast<unsigned long>(NoSymbol));
  EXPECT_EQ(x11KeycodeOfKeysym(*x11, sym), std::nullopt);
  XCloseDisplay(other);
}

}  // namespace
}  // namespace zarvo
