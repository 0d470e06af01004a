// virtual_keys: presses keys on a wlroots compositor's seat through a virtual keyboard that keeps
// the seat's own keymap (the standard one while the seat has no keyboard), so XWayland's key codes
// never move: for end-to-end tests that press a hot key a compositor binding turns into
// `zarvo --toggle`, or type into a native window.
//
//   virtual_keys [--display NAME] press CHORD...   e.g. press Control_L+Alt_L+d
//   virtual_keys [--display NAME] type TEXT
//   virtual_keys [--display NAME] hold
//
// hold keeps a keyboard with that keymap on the seat until its standard input closes, as a
// plugged-in keyboard would be: a headless compositor with no devices then hands its clients a
// keyboard and the keyboard focus before any key is typed. It says "ready" on standard output once
// the compositor has the keyboard.
//
// A chord's keys are keysym names, pressed left to right and released right to left, with the
// modifier state they make sent as a real keyboard's would be. NAME as WAYLAND_DISPLAY (the
// default). Exit status 0 once the compositor has handled every key, else 1 with the reason on
// standard error.
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/text_units.h"
#include "platform/wayland/virtual_keyboard.h"

namespace {

using zarvo::VirtualKeyboard;

struct Free {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
  void operator()(xkb_state* s) const { xkb_state_unref(s); }
};

int fail(const std::string& why) {
  std::fprintf(stderr, "virtual_keys: %s\n", why.c_str());
  return 1;
}

// The key code of a keysym in the keymap's first layout, at its lowest level; 0 when none.
xkb_keycode_t keyOf(xkb_keymap* keymap, xkb_keysym_t sym) {
  for (xkb_level_index_t level = 0; level < 4; ++level)
    for (xkb_keycode_t kc = xkb_keymap_min_keycode(keymap); kc <= xkb_keymap_max_keycode(keymap); ++kc) {
      const xkb_keysym_t* syms = nullptr;
      if (xkb_keymap_key_get_syms_by_level(keymap, kc, 0, level, &syms) == 1 && syms[0] == sym) return kc;
    }
  return 0;
}

// Sends a key's press or release and then the modifier state it leaves, as a keyboard would.
VirtualKeyboard::Outcome send(VirtualKeyboard& keyboard, xkb_state* state, xkb_keycode_t kc, bool pressed) {
  xkb_state_update_key(state, kc, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
  if (auto r = keyboard.key(kc - 8, pressed); !r) return r;
  return keyboard.modifiers(xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                            xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                            xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                            xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string display;
  if (args.size() >= 2 && args[0] == "--display") {
    display = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  const bool hold = args.size() == 1 && args[0] == "hold";
  if (!hold && (args.size() < 2 || (args[0] != "press" && args[0] != "type")))
    return fail("usage: virtual_keys [--display NAME] press CHORD... | type TEXT | hold");

  auto opened = VirtualKeyboard::open(display, std::chrono::seconds(5));
  if (!opened) return fail(opened.error().text);
  VirtualKeyboard& keyboard = **opened;

  if (hold) {
    if (auto r = keyboard.upload(keyboard.seatKeymap()); !r) return fail(r.error().text);
    if (auto r = keyboard.sync(); !r) return fail(r.error().text);
    std::printf("ready\n");
    std::fflush(stdout);
    char buf[256];
    while (::read(0, buf, sizeof buf) > 0) {
    }
    return 0;
  }
  if (args[0] == "type") {
    auto r = keyboard.typeText(zarvo::codePoints(args[1]));
    return r ? 0 : fail(r.error().text);
  }

  std::unique_ptr<xkb_context, Free> ctx(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES));
  const std::string& seat = keyboard.seatKeymap();
  std::unique_ptr<xkb_keymap, Free> keymap(
      xkb_keymap_new_from_string(ctx.get(), seat.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return fail("the seat's keymap does not compile");
  std::unique_ptr<xkb_state, Free> state(xkb_state_new(keymap.get()));
  if (auto r = keyboard.upload(seat); !r) return fail(r.error().text);

  for (std::size_t i = 1; i < args.size(); ++i) {
    std::vector<xkb_keycode_t> chord;
    std::istringstream names(args[i]);
    for (std::string name; std::getline(names, name, '+');) {
      const xkb_keysym_t sym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
      const xkb_keycode_t kc = sym == XKB_KEY_NoSymbol ? 0 : keyOf(keymap.get(), sym);
      if (kc == 0) return fail("the seat's keymap has no key for " + name);
      chord.push_back(kc);
    }
    for (xkb_keycode_t kc : chord)
      if (auto r = send(keyboard, state.get(), kc, true); !r) return fail(r.error().text);
    for (auto it = chord.rbegin(); it != chord.rend(); ++it)
      if (auto r = send(keyboard, state.get(), *it, false); !r) return fail(r.error().text);
  }
  auto r = keyboard.sync();
  return r ? 0 : fail(r.error().text);
}
