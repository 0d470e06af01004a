// VirtualKeyboard: a keyboard of our own on a Wayland compositor's seat, through the
// virtual-keyboard protocol (zwp_virtual_keyboard_manager_v1, offered by wlroots compositors:
// sway, Hyprland, labwc). Its keys go to the window that has the seat's keyboard focus, native or
// XWayland.
//
// A keyboard's keymap becomes the seat's keymap when it types, and XWayland then takes it for every
// X client: typeText() therefore types under the seat's own keymap (extended where the text needs
// it, platform/wayland/seat_keymap.h) and always uploads the seat's own keymap again last, so X key
// grabs keep their Ctrl and Alt key codes.
//
// Blocking, for one thread at a time (a worker, or a tool's main thread). Every wait for the
// compositor is bounded by the answer limit, and ends early once `stop` (when given) turns true, so
// a compositor that does not answer never holds the caller longer than that.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"

namespace zarvo {

class VirtualKeyboard {
 public:
  // noCompositor: no Wayland display to connect to; noProtocol: the compositor offers no seat or no
  // virtual keyboard; refused: it does not let this client have one; badKeymap: the seat's keymap
  // is unreadable, or the text cannot be put on its keys; lost: the connection broke or the
  // compositor ended it with another error; noAnswer: the compositor did not answer within the
  // limit; stopped: `stop` turned true.
  enum class Failure { noCompositor, noProtocol, refused, badKeymap, lost, noAnswer, stopped };
  using Outcome = Result<void, Failure>;

  // Connects to `display` (a socket name in XDG_RUNTIME_DIR or an absolute path; empty: the
  // session's WAYLAND_DISPLAY), creates the keyboard on the first seat and reads the seat's keymap
  // (the standard keymap while the seat has no keyboard). Error texts are Uzbek, for the log.
  static Result<std::unique_ptr<VirtualKeyboard>, Failure> open(const std::string& display,
                                                                std::chrono::milliseconds answerLimit,
                                                                const std::atomic<bool>* stop = nullptr);
  // Destroys the keyboard and disconnects.
  ~VirtualKeyboard();
  VirtualKeyboard(const VirtualKeyboard&) = delete;
  VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

  // The seat's keymap as the compositor gave it, byte for byte (NUL-terminated).
  const std::string& seatKeymap() const;

  // Sends a keymap (XKB text; a NUL is added when it has none), a key's press or release (its evdev
  // code), the modifier state (masks of the keymap sent last). Each returns once the request is on
  // its way; lost when the connection broke.
  Outcome upload(std::string_view keymap);
  Outcome key(std::uint32_t evdevKey, bool pressed);
  Outcome modifiers(std::uint32_t depressed, std::uint32_t latched = 0, std::uint32_t locked = 0,
                    std::uint32_t group = 0);
  // Waits until the compositor has handled everything sent so far.
  Outcome sync();

  // Types the text and puts the seat's keymap back last, then waits for the compositor to have
  // handled it all. On a failure part of the text may have been typed.
  Outcome typeText(std::u32string_view text);

  // Whether the compositor of `display` (as for open()) offers a seat and the virtual keyboard,
  // asked within `answerLimit`.
  static bool offered(const std::string& display, std::chrono::milliseconds answerLimit);

 private:
  struct Connection;
  explicit VirtualKeyboard(std::unique_ptr<Connection> c);
  std::unique_ptr<Connection> c_;
};

}  // namespace zarvo
