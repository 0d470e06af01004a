/*
 * Starts a private bus and then mutter on it, and learns the session's displays by polling
 * mutter's log and runtime folder. env() passes them on to clients and is complete only when ok()
 * holds; a failed start leaves its reason in why_.
 */
#include "app/mutter_session.h"

#include <regex>
#include <utility>

#include "platform/dbus/private_bus.h"
#include "support/daemon.h"
#include "support/file_text.h"

namespace zarvo::test {

MutterSession::MutterSession() {
  PrivateBus bus;
  if (bus.address.empty()) {
    why_ = "dbus-daemon did not start";
    return;
  }
  // The bus is ours to end with the session, not with the helper that started it.
  bus_ = bus.address;
  busPid_ = std::exchange(bus.pid, 0);

  const auto log = runtime_.path() / "mutter.log";
  // The outer displays are unset so that mutter does not see the session the tests run in.
  mutter_ = spawnDaemon({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "mutter", "--headless", "--wayland",
                         "--virtual-monitor", "1280x800"},
                        -1, log.string(), {{"XDG_RUNTIME_DIR", runtime_.path().string()}, {"DBUS_SESSION_BUS_ADDRESS", bus_}});
  const std::regex publicDisplay("Using public X11 display (:[0-9]+)");
  const bool up = waitForDaemon(
      [&] {
        // The match points into text, so text must outlive its use.
        std::smatch m;
        const std::string text = fileText(log);
        if (display_.empty() && std::regex_search(text, m, publicDisplay)) display_ = m[1];
        // The cookie file's name is known only by its start, so the folder is searched.
        for (const auto& e : std::filesystem::directory_iterator(runtime_.path()))
          if (e.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0) xauthority_ = e.path().string();
        // Display, cookie and socket may appear at different moments; all three are needed.
        return !display_.empty() && !xauthority_.empty() && std::filesystem::exists(waylandDisplay());
      },
      60);
  // The log is copied because its folder goes with the object.
  if (!up) why_ = "mutter did not come up (is the package mutter installed?):\n" + fileText(log);
}

MutterSession::~MutterSession() {
  // Mutter goes before the bus it is connected to; the folder is removed after both.
  stopDaemon(mutter_);
  stopDaemon(busPid_);
}

std::vector<std::pair<std::string, std::string>> MutterSession::env() const {
  return {{"DBUS_SESSION_BUS_ADDRESS", bus_}, {"DISPLAY", display_},          {"XAUTHORITY", xauthority_},
          {"WAYLAND_DISPLAY", waylandDisplay()}, {"XDG_CURRENT_DESKTOP", "GNOME"}, {"XDG_SESSION_TYPE", "wayland"}};
}

}  // namespace zarvo::test
