// What a Wayland client reads from a virtual keyboard's requests, for the tests and the keymap's
// fuzz target: each press becomes the character its key gives under the keymap and modifiers sent
// before it, as a client's libxkbcommon state gives it (Return as "\n").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo::test {

struct KeyboardEvent {
  enum class Kind { keymap, key, modifiers };
  Kind kind = Kind::key;
  std::string keymap{};          // keymap: the bytes uploaded
  std::uint32_t key = 0;         // key: the evdev code
  bool pressed = false;          // key
  std::uint32_t depressed = 0;   // modifiers
  std::uint32_t latched = 0;
  std::uint32_t locked = 0;
  std::uint32_t group = 0;
};

// The text the events type; a press before any keymap, or under one that does not compile, gives
// U+FFFD.
std::u32string typedText(const std::vector<KeyboardEvent>& events);

// The keymap's key code for a keysym name in its first layout and first level (0 when none), to
// compare where two keymaps put Control_L or Alt_L.
std::uint32_t keycodeOf(const std::string& keymap, const char* keysymName);

}  // namespace zarvo::test
