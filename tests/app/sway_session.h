// SwaySession: a sway session for end-to-end tests and the bench: sway 1.7 headless
// (WLR_BACKENDS=headless, the pixman renderer, no input devices) with its XWayland.
//
// sway refuses to run as root, so under root it runs as the unprivileged user nobody (through
// setpriv), in a folder of its own whose runtime folder (0700) is nobody's; root reaches its
// sockets all the same. Its configuration forces XWayland up at start and lets this process's user
// in (xhost +si:localuser:<user>), then writes sway's environment, which tells the test
// WAYLAND_DISPLAY, DISPLAY and SWAYSOCK. The seat has no keyboard until a client adds a virtual one.
//
// Key bindings run their commands as this process's user, as a person's compositor runs theirs:
// sway, as nobody, could not reach that user's programs (Zarvo's single-instance socket takes its
// own user only), so a binding writes its number to a FIFO of the session's and a thread of this
// object runs the command.
//
// It ends with the object (SIGTERM; sway takes its XWayland down), then its folder goes. A session
// that did not come up within a minute says why in why(). Native windows on it:
// app/native_text_window.h. SeatKeyboard: a keyboard on its seat (tests/support/virtual_keys).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/unique_fd.h"
#include "platform/sway/sway_tree.h"
#include "support/temp_home.h"

namespace zarvo::test {

class SwaySession {
 public:
  struct Binding {
    std::string keys;     // as sway writes them: "Ctrl+Alt+d"
    std::string command;  // a shell command line
  };
  explicit SwaySession(std::vector<Binding> bindings = {});
  ~SwaySession();
  SwaySession(const SwaySession&) = delete;
  SwaySession& operator=(const SwaySession&) = delete;

  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }
  // Its XWayland's display (":1"), the compositor's socket as an absolute path, its IPC socket.
  const std::string& display() const { return display_; }
  const std::string& waylandDisplay() const { return wayland_; }
  const std::string& ipcSocket() const { return ipc_; }
  // The variables a client of this session runs with: the displays, SWAYSOCK, a sway session's
  // XDG_CURRENT_DESKTOP and XDG_SESSION_TYPE.
  std::vector<std::pair<std::string, std::string>> env() const;

  // Runs a sway command (swaymsg), e.g. `[shell="xwayland"] focus`; false when sway refuses it.
  bool command(const std::string& command) const;
  // Waits until sway's tree says a window of that kind has the keyboard; false on time-out.
  bool waitForFocus(SwayFocus kind, double seconds = 20) const;
  // Presses keys on the seat with its own keymap (virtual_keys press, e.g. "Control_L+Alt_L+d");
  // true once sway has handled them.
  bool press(const std::string& chord) const;
  // How many bound commands have run to their end.
  int bindingsRun() const { return bindingsRun_; }

 private:
  void relayBindings();

  TempDir dir_;
  const std::vector<Binding> bindings_;
  pid_t sway_ = -1;
  std::string display_, wayland_, ipc_, why_;
  UniqueFd fifo_, stop_;
  std::atomic<int> bindingsRun_{0};
  std::thread relay_;
};

// A keyboard on the session's seat while the object lives, as a plugged-in one: headless sway has
// none, and a native window hears of the keyboard focus only through one. ready() waits until
// sway has it.
class SeatKeyboard {
 public:
  explicit SeatKeyboard(const SwaySession& sway);
  ~SeatKeyboard();
  SeatKeyboard(const SeatKeyboard&) = delete;
  SeatKeyboard& operator=(const SeatKeyboard&) = delete;
  bool ready() const;

 private:
  TempDir dir_;
  UniqueFd hold_;
  pid_t pid_ = -1;
};

}  // namespace zarvo::test
