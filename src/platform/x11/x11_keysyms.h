// Keysyms, key codes and Unicode on X11. Pure conversions, safe on any thread, plus two look-ups on
// the current keyboard map over the connection they are handed (the application's, on the main
// thread); each first takes in the keymap changes the server has made.
#pragma once

#include <optional>
#include <string>

namespace zarvo {

class X11Display;

// The character a keysym produces: Latin-1 keysyms are their code point, Unicode keysyms
// (0x01000000 + code point) theirs. None for function keys, control characters and keysyms of
// the older national blocks.
std::optional<char32_t> keysymUnicode(unsigned long keysym);

// The keysym that produces a character: Latin-1 characters keep their code point, every other one
// gets a Unicode keysym.
unsigned long unicodeKeysym(char32_t codePoint);

// The keysym's name as X, GNOME's accelerators and sway's bindings write it ("d", "F5", "space");
// empty for NoSymbol or a keysym without a name.
std::string keysymName(unsigned long keysym);

// The keysym of a key code without modifiers in the first group; 0 (NoSymbol) when none.
unsigned long x11KeysymOfKeycode(X11Display& x11, unsigned keycode);

// A key code that produces the keysym; none when the map has none.
std::optional<unsigned> x11KeycodeOfKeysym(X11Display& x11, unsigned long keysym);

}  // namespace zarvo
