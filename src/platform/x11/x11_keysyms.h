// Keysyms, key codes and Unicode on X11. Pure conversions plus two look-ups on the current keyboard
// map through a short-lived connection of their own. Safe on any thread.
#pragma once

#include <optional>

namespace zarvo {

// The character a keysym produces: Latin-1 keysyms are their code point, Unicode keysyms
// (0x01000000 + code point) theirs. None for function keys, control characters and keysyms of
// the older national blocks.
std::optional<char32_t> keysymUnicode(unsigned long keysym);

// The keysym that produces a character: Latin-1 characters keep their code point, every other one
// gets a Unicode keysym.
unsigned long unicodeKeysym(char32_t codePoint);

// The keysym of a key code without modifiers in the first group; 0 (NoSymbol) when none or no X.
unsigned long x11KeysymOfKeycode(unsigned keycode);

// A key code that produces the keysym; none when the map has none or there is no X server.
std::optional<unsigned> x11KeycodeOfKeysym(unsigned long keysym);

}  // namespace zarvo
