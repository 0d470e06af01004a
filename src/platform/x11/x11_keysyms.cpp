/*
 * Converts between keysyms and characters by arithmetic on their value ranges, and between keysyms
 * and key codes through Xlib's keymap, which is refreshed before each look-up.
 */
#include "platform/x11/x11_keysyms.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "platform/x11/x11_display.h"

namespace zarvo {

std::optional<char32_t> keysymUnicode(unsigned long keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
    return static_cast<char32_t>(keysym);
  // The top byte marks a Unicode keysym: 0x010020AC passes and leaves 0x20AC, the euro sign.
  if ((keysym & 0xff000000UL) == 0x01000000UL) {
    char32_t cp = static_cast<char32_t>(keysym & 0x00ffffffUL);
    bool control = cp < 0x20 || (cp >= 0x7f && cp < 0xa0);
    bool valid = cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff);
    if (!control && valid) return cp;
  }
  return std::nullopt;
}

unsigned long unicodeKeysym(char32_t codePoint) {
  if ((codePoint >= 0x20 && codePoint <= 0x7e) || (codePoint >= 0xa0 && codePoint <= 0xff)) return codePoint;
  // Nothing is checked here: U+000A becomes 0x0100000A, which keysymUnicode() rejects, so callers
  // filter control characters first.
  return 0x01000000UL | codePoint;
}

unsigned long x11KeysymOfKeycode(X11Display& x11, unsigned keycode) {
  // Checked before the cast to the one-byte KeyCode, where 300 would wrap to 44.
  if (keycode < 8 || keycode > 255) return NoSymbol;
  x11.takeKeymapChanges();
  return XkbKeycodeToKeysym(x11.get(), static_cast<KeyCode>(keycode), 0, 0);
}

std::optional<unsigned> x11KeycodeOfKeysym(X11Display& x11, unsigned long keysym) {
  x11.takeKeymapChanges();
  KeyCode code = XKeysymToKeycode(x11.get(), keysym);
  if (code == 0) return std::nullopt;
  return code;
}

std::string keysymName(unsigned long keysym) {
  if (keysym == NoSymbol) return {};
  const char* nom = XKeysymToString(keysym);
  return nom ? nom : "";
}

}  // namespace zarvo
