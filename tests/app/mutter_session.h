// MutterSession: a GNOME Wayland session for end-to-end tests and the bench: mutter headless
// (`mutter --headless --wayland --virtual-monitor 1280x800`) with its XWayland, in a runtime folder
// and on a D-Bus session bus of its own, so its org.gnome.Mutter.RemoteDesktop serves only the test.
// Native windows on it: app/native_text_window.h.
//
// It ends with the object (SIGTERM, then its folder goes). A session that did not come up says why
// in why().
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/native_text_window.h"
#include "support/temp_home.h"

namespace zarvo::test {

class MutterSession {
 public:
  MutterSession();
  ~MutterSession();
  MutterSession(const MutterSession&) = delete;
  MutterSession& operator=(const MutterSession&) = delete;

  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }
  const std::string& busAddress() const { return bus_; }
  // Its XWayland's display (":3") and the cookie file that opens it.
  const std::string& display() const { return display_; }
  const std::string& xauthority() const { return xauthority_; }
  // The compositor's socket, as an absolute path (WAYLAND_DISPLAY takes one).
  std::string waylandDisplay() const { return (runtime_.path() / "wayland-0").string(); }
  // The variables a client of this session runs with: the bus, the displays, a GNOME session's
  // XDG_CURRENT_DESKTOP and XDG_SESSION_TYPE.
  std::vector<std::pair<std::string, std::string>> env() const;

 private:
  TempDir runtime_;
  pid_t busPid_ = -1;
  pid_t mutter_ = -1;
  std::string bus_, display_, xauthority_, why_;
};

}  // namespace zarvo::test
