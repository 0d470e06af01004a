#include "platform/x11/x11_keysyms.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zarvo
