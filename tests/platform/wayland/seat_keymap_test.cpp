// The keymap's own refusals: a keymap that does not compile, and one with no spare key for a
// character it lacks (what it has is still typed). Typing through extended keymaps is shown
// end to end in virtual_keyboard_input_test.cpp.
#include "platform/wayland/seat_keymap.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {

// Every key code up to 255 carries a letter: nothing is spare.
std::string fullKeymap() {
  std::string codes, symbols;
  for (int kc = 9; kc <= 255; ++kc) {
    codes += "<K" + std::to_string(kc) + "> = " + std::to_string(kc) + ";\n";
    symbols += "key <K" + std::to_string(kc) + "> { [ " + (kc % 2 ? "a" : "b") + " ] };\n";
  }
  return "xkb_keymap {\nxkb_keycodes { minimum = 8; maximum = 255;\n" + codes +
         "};\nxkb_types { type \"ONE_LEVEL\" { modifiers = none; level_name[Level1] = \"Any\"; }; };\nxkb_compatibility { };\nxkb_symbols {\n" + symbols + "};\n};\n";
}

TEST(SeatKeymapTest, RefusesAKeymapItCannotReadOrExtend) {
  const std::string full = fullKeymap();
  ASSERT_TRUE(planTyping(full, U"ab").ok()) << "what the keymap has needs no spare key";

  struct Case {
    const char* name;
    std::string keymap;
    std::u32string text;
    KeymapError error;
  } cases[] = {
      {"empty", "", U"a", KeymapError::unreadable},
      {"not a keymap", "xkb_keymap { xkb_keycodes { <A> = ; ", U"a", KeymapError::unreadable},
      {"too large", std::string(kMaxKeymapBytes + 1, ' '), U"a", KeymapError::unreadable},
      {"no spare key", full, U"aʻ", KeymapError::noSpareKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = planTyping(c.keymap, c.text);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error().kind, c.error);
    EXPECT_FALSE(plan.error().text.empty());
  }
}

}  // namespace
}  // namespace zarvo
