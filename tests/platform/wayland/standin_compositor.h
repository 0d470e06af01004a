// A Wayland compositor for tests: libwayland-server on a thread of its own, listening on a socket in
// a temporary XDG_RUNTIME_DIR it sets for its life. It offers a seat, with a keyboard whose keymap
// it hands out (or without one, as a headless compositor with no devices), and the virtual-keyboard
// manager (or not), and records every keymap, key and modifier state the virtual keyboards send.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/typed_text.h"

namespace zarvo::test {

class StandInCompositor {
 public:
  struct Options {
    bool keyboard = true;         // the seat has a keyboard, and hands out `keymap`
    bool virtualKeyboard = true;  // the virtual-keyboard manager is offered
    std::string keymap{};         // empty: the standard keymap (platform/wayland/seat_keymap.h)
    int dropAfterKeys = -1;       // ends the client's connection after this many key requests
    bool unauthorized = false;    // answers a new virtual keyboard with the manager's error
  };

  explicit StandInCompositor(Options options);
  ~StandInCompositor();
  StandInCompositor(const StandInCompositor&) = delete;
  StandInCompositor& operator=(const StandInCompositor&) = delete;

  // The socket's name (for WAYLAND_DISPLAY or VirtualKeyboard::open).
  std::string display() const;
  // The seat's keymap as handed out.
  const std::string& keymap() const;
  // What the virtual keyboards sent so far, in order.
  std::vector<KeyboardEvent> events() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zarvo::test
