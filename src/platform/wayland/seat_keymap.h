// The keys that type a text under a Wayland seat's keymap (the XKB text a compositor hands out in
// wl_keyboard.keymap, outside input), through libxkbcommon.
//
// Characters the keymap has are typed with their own key, in the first of its layouts that has
// them, with the fewest modifiers that reach them. A character it lacks (ʻ U+02BB in most layouts, anything of another
// script) is put on a spare key code (no symbols, at most 255, so XWayland's X clients can see it
// too): the keymap is the seat's own bytes with only those keys added, so every other key, Ctrl and
// Alt included, keeps its key code. When the text needs more such characters than the keymap has
// spare keys, it is typed in steps, each under its own extension. "\n" is Return, "\t" Tab; other
// control characters and code points no keysym names are skipped.
//
// Pure functions, safe on any thread; the keymap is never read past kMaxKeymapBytes, and includes
// in it are not followed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace zarvo {

inline constexpr std::size_t kMaxKeymapBytes = 1 << 20;

// One key press and release: the evdev key code (the XKB key code less 8), as the virtual-keyboard
// protocol takes it, the modifiers held for it (the keymap's own mask) and the layout it is typed
// in, as wl_keyboard.modifiers carries them.
struct KeyStroke {
  std::uint32_t key = 0;
  std::uint32_t mods = 0;
  std::uint32_t layout = 0;
  bool operator==(const KeyStroke&) const = default;
};

// A stretch of the text typed under one keymap: the keymap to upload first (the seat's own bytes,
// or those bytes with keys added) and the strokes, in order.
struct TypingStep {
  std::string keymap;
  std::vector<KeyStroke> strokes;
};

// unreadable: the keymap is empty, too large, or does not compile; noSpareKey: the text needs a
// character the keymap lacks and it has no spare key code to put it on (or the extension did not
// compile as meant).
enum class KeymapError { unreadable, noSpareKey };

// The steps that type `text` under `seatKeymap`, in order; none for a text with nothing to type.
// The error's text is Uzbek, for the log.
Result<std::vector<TypingStep>, KeymapError> planTyping(std::string_view seatKeymap, std::u32string_view text);

// The standard keymap (libxkbcommon's defaults, honouring XKB_DEFAULT_*: what XWayland takes while
// the seat has no keyboard), NUL-terminated as compositors send keymaps; empty when the XKB data
// files are missing.
std::string standardKeymap();

}  // namespace zarvo
