/*
 * Translates a shortcut between its stored numbers, the X server's bits and the text people see. A
 * key captured from X comes in through carbonModifiers() and keyLabelForKeysym(), and goes back to
 * X through x11Modifiers(). The two modifier functions must keep the same four pairs, or a
 * captured shortcut would be registered as another one. Stored numbers are checked when loaded,
 * and a refused one brings back the whole default, not a mix of both.
 */
#include "app/hot_key_config.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <limits>
#include <utility>

#include "core/defaults.h"
#include "platform/x11/x11_keysyms.h"

namespace zarvo {
namespace {

// X core modifier bits and keysyms, spelled out so this file needs no X headers.
constexpr unsigned kXShift = 0x01, kXControl = 0x04, kXMod1 = 0x08, kXMod4 = 0x40;
// The keysym of a Latin letter equals its character code; this is the lower-case d.
constexpr unsigned long kXKeysymD = 0x64;
constexpr unsigned kDefaultKeycodeD = 40;

struct Named {
  unsigned long keysym;
  const char* label;
};

constexpr Named kNamedKeys[] = {
    {0x0020, "Space"}, {0xff0d, "↩"},  {0xff09, "⇥"},  {0xff1b, "⎋"},  {0xff08, "⌫"},  {0xffff, "⌦"},
    {0xff51, "←"},     {0xff53, "→"},  {0xff52, "↑"},  {0xff54, "↓"},  {0xff50, "↖"},  {0xff57, "↘"},
    {0xff55, "⇞"},     {0xff56, "⇟"},  {0xffbe, "F1"}, {0xffbf, "F2"}, {0xffc0, "F3"}, {0xffc1, "F4"},
    {0xffc2, "F5"},    {0xffc3, "F6"}, {0xffc4, "F7"}, {0xffc5, "F8"}, {0xffc6, "F9"}, {0xffc7, "F10"},
    {0xffc8, "F11"},   {0xffc9, "F12"},
};

}  // namespace

HotKeyConfig HotKeyConfig::standart(X11Display& x11) {
  return HotKeyConfig{x11KeycodeOfKeysym(x11, kXKeysymD).value_or(kDefaultKeycodeD),
                      CarbonMod::control | CarbonMod::option, "D"};
}

std::string HotKeyConfig::displayString() const {
  std::string s;
  if (carbonModifiers & CarbonMod::control) s += "Ctrl+";
  if (carbonModifiers & CarbonMod::option) s += "Alt+";
  if (carbonModifiers & CarbonMod::shift) s += "Shift+";
  if (carbonModifiers & CarbonMod::command) s += "Super+";
  return s + label;
}

// The default's 0x1800 (control and option) becomes 0x04 | 0x08 = 0x0c.
unsigned HotKeyConfig::x11Modifiers() const {
  unsigned mask = 0;
  if (carbonModifiers & CarbonMod::control) mask |= kXControl;
  if (carbonModifiers & CarbonMod::option) mask |= kXMod1;
  if (carbonModifiers & CarbonMod::shift) mask |= kXShift;
  if (carbonModifiers & CarbonMod::command) mask |= kXMod4;
  return mask;
}

HotKeyConfig HotKeyStore::load(const Defaults& store, const HotKeyConfig& standart) {
  // The key code alone tells whether a shortcut is stored.
  if (!store.has(kKeyCode)) return standart;
  std::int64_t code = store.integer(kKeyCode);
  std::int64_t mods = store.integer(kMods);
  constexpr std::int64_t kMax = std::numeric_limits<std::uint32_t>::max();
  // Checked at 64 bits, before the casts below: a mask of 4294971392 (2^32 + 0x1000) would
  // otherwise shrink to 0x1000 and pass for Ctrl.
  if (code < 0 || code > kMax || mods < 0 || mods > kMax) return standart;
  // Only these are key codes an X server can grab.
  if (code < 8 || code > 255) return standart;
  HotKeyConfig c{static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(mods),
                 store.text(kLabel).value_or("?")};
  // Shift alone (0x200) has no bit in common with 0x1900, so it falls back to the default.
  if (!c.modifikatorYetarli()) return standart;
  return c;
}

// Stores what it is given; the range and modifier checks are made in load.
void HotKeyStore::save(const HotKeyConfig& c, Defaults& store) {
  store.setInt(kKeyCode, c.keyCode);
  store.setInt(kMods, c.carbonModifiers);
  store.setText(kLabel, c.label);
}

// The reverse of x11Modifiers. A state of 0x0e, Ctrl and Alt with Caps Lock (0x02) on, gives
// 0x1800.
std::uint32_t carbonModifiers(unsigned x11State) {
  std::uint32_t mods = 0;
  if (x11State & kXControl) mods |= CarbonMod::control;
  if (x11State & kXMod1) mods |= CarbonMod::option;
  if (x11State & kXShift) mods |= CarbonMod::shift;
  if (x11State & kXMod4) mods |= CarbonMod::command;
  return mods;
}

std::string keyLabelForKeysym(unsigned long keysym, unsigned keycode) {
  // The table goes first because some of its keys have a character that would not show, as Space
  // does.
  for (const auto& named : kNamedKeys)
    if (named.keysym == keysym) return named.label;
  if (auto cp = keysymUnicode(keysym)) {
    icu::UnicodeString u(static_cast<UChar32>(*cp));
    // The root locale keeps the caption independent of the user's language; Turkish rules would
    // turn "i" into a dotted capital.
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    return u.toUTF8String(out);
  }
  return "Key" + std::to_string(keycode);
}

}  // namespace zarvo
