// HotKeyConfig: the global shortcut that starts and stops dictation, as stored and as shown.
// HotKeyStore: keeps it in the user-defaults store under "hk.keyCode", "hk.mods", "hk.label".
// carbonModifiers() and keyLabelForKeysym() turn a key captured in the settings into a HotKeyConfig.
//
// The stored format is a modifier mask with fixed bit values (Ctrl 0x1000, Alt 0x800, Shift 0x200,
// Super 0x100; files written by every version keep them) and an X key code (8-255);
// x11Modifiers() translates the mask for the X server: Ctrl, Alt (Mod1), Shift, Super (Mod4). Plain values; the
// functions are safe on any thread but standart(), which asks the keymap over the connection it is
// handed (on that connection's thread).
#pragma once

#include <cstdint>
#include <string>

namespace zarvo {

class Defaults;
class X11Display;

namespace CarbonMod {
inline constexpr std::uint32_t command = 0x100;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t option = 0x800;
inline constexpr std::uint32_t control = 0x1000;
}  // namespace CarbonMod

struct HotKeyConfig {
  std::uint32_t keyCode = 0;
  std::uint32_t carbonModifiers = 0;
  std::string label;

  // Control+Alt with the key that types "d" in the current keymap (40, its usual place, when
  // the keymap has none). The application asks once at start and hands the result on.
  static HotKeyConfig standart(X11Display& x11);

  // "Ctrl+Alt+D": Ctrl, Alt, Shift, Super in this fixed order, then the label.
  std::string displayString() const;
  // Whether it names a key at all (a config made with no values does not).
  bool hasKey() const { return keyCode != 0; }
  // Control, option or command present; shift alone is not enough.
  bool modifikatorYetarli() const { return (carbonModifiers & 0x1900) != 0; }
  // The X modifier mask of carbonModifiers.
  unsigned x11Modifiers() const;
};

namespace HotKeyStore {
inline constexpr const char* kKeyCode = "hk.keyCode";
inline constexpr const char* kMods = "hk.mods";
inline constexpr const char* kLabel = "hk.label";

// The stored shortcut; standart (HotKeyConfig::standart) when none is stored, when a number is out
// of range (the key code must be an X key code, 8-255) or when the modifiers are not enough. A
// missing label is "?".
HotKeyConfig load(const Defaults& store, const HotKeyConfig& standart);
void save(const HotKeyConfig& c, Defaults& store);
}  // namespace HotKeyStore

// The stored modifier mask of an X modifier state (as in a key event): Ctrl, Alt, Shift and Super count;
// locks and other modifiers are ignored.
std::uint32_t carbonModifiers(unsigned x11State);

// The caption of a key: a fixed name for Space, Return, Tab, Escape, the deletes, arrows, paging
// keys and F1-F12; else the key's character without modifiers, upper-cased; else "Key" and the
// code.
std::string keyLabelForKeysym(unsigned long keysym, unsigned keycode);

}  // namespace zarvo
