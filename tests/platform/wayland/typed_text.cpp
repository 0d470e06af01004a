/*
 * Replays recorded requests through libxkbcommon: a keymap event compiles its text and starts a
 * new state, a modifiers event updates that state, and a press reads a character from it.
 * keycodeOf compiles in the same way but searches the keymap directly, without a state.
 */
#include "platform/wayland/typed_text.h"

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace zarvo::test {
namespace {

struct Free {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
  void operator()(xkb_state* s) const { xkb_state_unref(s); }
};

std::unique_ptr<xkb_context, Free> context() {
  // With no include paths a keymap must be complete in itself.
  std::unique_ptr<xkb_context, Free> c(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES));
  if (c) xkb_context_set_log_level(c.get(), XKB_LOG_LEVEL_CRITICAL);
  return c;
}

// As a client reads it: a string up to its first NUL.
std::unique_ptr<xkb_keymap, Free> compile(xkb_context* c, const std::string& text) {
  return std::unique_ptr<xkb_keymap, Free>(
      xkb_keymap_new_from_string(c, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

}  // namespace

std::u32string typedText(const std::vector<KeyboardEvent>& events) {
  auto ctx = context();
  std::unique_ptr<xkb_keymap, Free> keymap;
  std::unique_ptr<xkb_state, Free> state;
  std::u32string text;
  for (const KeyboardEvent& e : events) {
    switch (e.kind) {
      case KeyboardEvent::Kind::keymap:
        keymap = compile(ctx.get(), e.keymap);
        // The new state starts with no modifiers, so those sent under the previous keymap no
        // longer count.
        state.reset(keymap ? xkb_state_new(keymap.get()) : nullptr);
        break;
      case KeyboardEvent::Kind::modifiers:
        if (state) xkb_state_update_mask(state.get(), e.depressed, e.latched, e.locked, 0, 0, e.group);
        break;
      case KeyboardEvent::Kind::key:
        if (!e.pressed) break;
        if (!state) {
          text.push_back(U'\uFFFD');
          break;
        }
        // XKB key codes are evdev codes plus 8: evdev 30 is looked up as 38. Return would
        // otherwise read as a carriage return, and a key without a character adds U+0000.
        if (xkb_state_key_get_one_sym(state.get(), e.key + 8) == XKB_KEY_Return) text.push_back(U'\n');
        else text.push_back(xkb_state_key_get_utf32(state.get(), e.key + 8));
        break;
    }
  }
  return text;
}

std::uint32_t keycodeOf(const std::string& text, const char* keysymName) {
  auto ctx = context();
  auto keymap = compile(ctx.get(), text);
  if (!keymap) return 0;
  const xkb_keysym_t wanted = xkb_keysym_from_name(keysymName, XKB_KEYSYM_NO_FLAGS);
  for (xkb_keycode_t kc = xkb_keymap_min_keycode(keymap.get()); kc <= xkb_keymap_max_keycode(keymap.get()); ++kc) {
    const xkb_keysym_t* syms = nullptr;
    // The lowest matching code wins. It is an XKB code, so it is 8 above the one in
    // KeyboardEvent::key.
    if (xkb_keymap_key_get_syms_by_level(keymap.get(), kc, 0, 0, &syms) == 1 && syms[0] == wanted) return kc;
  }
  return 0;
}

}  // namespace zarvo::test
