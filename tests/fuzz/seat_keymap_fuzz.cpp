// The seat's keymap, as a Wayland compositor hands it out, and a text to type under it: planning
// ends in a plan or one of its errors; a plan types the text back exactly as a client's
// libxkbcommon reads the keys, and every keymap it uploads keeps each key of the seat's keymap as
// it was (Ctrl and Alt never move).
//
// Input: the keymap, then optionally "\n\x01" and the text (UTF-8); without it a text with
// characters most keymaps lack.
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/text_units.h"
#include "fuzz_check.h"
#include "platform/wayland/seat_keymap.h"
#include "platform/wayland/typed_text.h"

namespace {

using zarvo::test::KeyboardEvent;

struct Free {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
using Keymap = std::unique_ptr<xkb_keymap, Free>;

// As a compositor reads it: a string up to its first NUL.
Keymap compile(xkb_context* c, std::string_view text) {
  const std::string s(text.substr(0, text.find('\0')));
  return Keymap(xkb_keymap_new_from_string(c, s.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

bool typed(char32_t c) {
  if (c == U'\n' || c == U'\t') return true;
  return c >= 0x20 && c != 0x7f && xkb_utf32_to_keysym(c) != XKB_KEY_NoSymbol;
}

// Every key of `seat` with symbols has the same ones in `other`, in every layout and level.
bool keepsKeys(xkb_keymap* seat, xkb_keymap* other) {
  for (xkb_keycode_t kc = xkb_keymap_min_keycode(seat); kc <= xkb_keymap_max_keycode(seat) && kc != 0; ++kc) {
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(seat, kc);
    if (layouts == 0) continue;
    if (layouts != xkb_keymap_num_layouts_for_key(other, kc)) return false;
    for (xkb_layout_index_t l = 0; l < layouts; ++l) {
      const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(seat, kc, l);
      for (xkb_level_index_t v = 0; v < levels; ++v) {
        const xkb_keysym_t *a = nullptr, *b = nullptr;
        const int n = xkb_keymap_key_get_syms_by_level(seat, kc, l, v, &a);
        if (n != xkb_keymap_key_get_syms_by_level(other, kc, l, v, &b)) return false;
        for (int i = 0; i < n; ++i)
          if (a[i] != b[i]) return false;
      }
    }
  }
  return true;
}

}  // namespace

// Debian 12's libxkbcommon (1.5) leaks part of its parse tree on a keymap with a syntax error: its
// own memory, held by nothing it returns. Every xkbcommon object of ours is freed by a unique_ptr.
extern "C" const char* __lsan_default_suppressions() { return "leak:libxkbcommon.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::u32string text = U"Oʻzbekiston gʻalabasi!\n\tЁж€🙂 «x»";
  if (const std::size_t cut = input.rfind("\n\x01"); cut != std::string_view::npos) {
    text = zarvo::codePoints(input.substr(cut + 2));
    input = input.substr(0, cut);
  }
  const auto plan = zarvo::planTyping(input, text);
  if (!plan) {
    FUZZ_CHECK(!plan.error().text.empty());
    return 0;
  }

  std::u32string expected;
  for (char32_t c : text)
    if (typed(c)) expected.push_back(c);
  std::vector<KeyboardEvent> events;
  for (const zarvo::TypingStep& step : *plan) {
    events.push_back({.kind = KeyboardEvent::Kind::keymap, .keymap = step.keymap});
    for (const zarvo::KeyStroke& s : step.strokes) {
      events.push_back({.kind = KeyboardEvent::Kind::modifiers, .depressed = s.mods, .group = s.layout});
      events.push_back({.kind = KeyboardEvent::Kind::key, .key = s.key, .pressed = true});
    }
  }
  FUZZ_CHECK(zarvo::test::typedText(events) == expected);

  std::unique_ptr<xkb_context, Free> ctx(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES));
  xkb_context_set_log_level(ctx.get(), XKB_LOG_LEVEL_CRITICAL);
  const Keymap seat = compile(ctx.get(), input);
  FUZZ_CHECK(seat);
  for (const zarvo::TypingStep& step : *plan) {
    if (step.keymap == input) continue;
    const Keymap extended = compile(ctx.get(), step.keymap);
    FUZZ_CHECK(extended && keepsKeys(seat.get(), extended.get()));
  }
  return 0;
}
