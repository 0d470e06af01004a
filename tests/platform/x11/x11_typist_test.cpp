// Typing through XTest into a real window of the test X server.
#include "platform/x11/x11_typist.h"

#include <gtest/gtest.h>

#include <thread>

// After gtest: X.h defines None as a macro.
#include <X11/X.h>
#include <X11/keysym.h>

#include "platform/x11/x11_keysyms.h"
#include "platform/x11/x11_test_clients.h"

namespace zarvo {
namespace {

using namespace std::chrono_literals;
using test::TestKeyboard;
using test::TestReceiver;
using test::waitFor;

// UTF-8 to code points, for the few literal texts of these tests.
std::u32string decode(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0xff >> (n + 1));
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    out.push_back(cp);
    i += n;
  }
  return out;
}

class X11TypistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    typist = X11Typist::open();
    ASSERT_TRUE(typist) << "needs an X server with XTEST on DISPLAY (scripts/test starts Xvfb)";
  }
  void TearDown() override {
    if (keyboard.locked(LockMask)) keyboard.tap({XK_Caps_Lock});
  }

  std::unique_ptr<X11Typist> typist;
  TestKeyboard keyboard;
  const std::unique_ptr<X11Display> x11 = X11Display::open();
};

TEST_F(X11TypistTest, TypesUzbekTextExactlyWithAndWithoutCapsLock) {
  const std::string text = "oʻzbek gʻoya";
  for (bool caps : {false, true}) {
    SCOPED_TRACE(caps ? "CapsLock on" : "CapsLock off");
    if (caps != keyboard.locked(LockMask)) keyboard.tap({XK_Caps_Lock});
    TestReceiver receiver;
    ASSERT_TRUE(typist->type(decode(text), 1500us));
    EXPECT_TRUE(waitFor([&] { return receiver.text() == text; }, 5)) << receiver.text();
    // The lock is back as the user had it, and the borrowed key is empty again.
    EXPECT_EQ(keyboard.locked(LockMask), caps);
    EXPECT_EQ(x11KeycodeOfKeysym(*x11, unicodeKeysym(U'ʻ')), std::nullopt);
  }
}

TEST_F(X11TypistTest, TypesLinesTabsAndMoreForeignCharactersThanSpareKeys) {
  // Fourteen characters outside the US layout: the spare keys are reused in turn.
  const std::string text = "Salom,\n\tdunyo! ʻʼ“”«»—…€№ĞğŞş ABC xyz 123";
  TestReceiver receiver;
  ASSERT_TRUE(typist->type(decode(text), 1500us));
  EXPECT_TRUE(waitFor([&] { return receiver.text() == text; }, 10)) << receiver.text();
}

TEST_F(X11TypistTest, SkipsControlCharactersOtherThanNewlineAndTab) {
  TestReceiver receiver;
  ASSERT_TRUE(typist->type(U"a\x01" "b\x7f" "c\r\nd", 1500us));
  EXPECT_TRUE(waitFor([&] { return receiver.text() == "abc\nd"; }, 5)) << receiver.text();
}

// Held keys of any kind are seen, and releasing them ends their effect: the next keys arrive
// without Alt, and a held letter does not repeat into the text.
TEST_F(X11TypistTest, SeesAndReleasesHeldKeys) {
  TestReceiver receiver;
  EXPECT_EQ(typist->heldKeys(), 0);
  keyboard.press(XK_d);
  keyboard.press(XK_Alt_L);
  EXPECT_EQ(typist->heldKeys(), 2);
  EXPECT_EQ(typist->releaseHeldKeys(), 2);
  EXPECT_EQ(typist->heldKeys(), 0);
  ASSERT_TRUE(typist->type(U"ok", 1500us));
  EXPECT_TRUE(waitFor([&] { return receiver.text() == "dok"; }, 5)) << receiver.text();
  EXPECT_TRUE(receiver.shortcuts().empty());
}

}  // namespace
}  // namespace zarvo
