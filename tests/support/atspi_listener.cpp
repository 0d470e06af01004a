/*
 * Runs two child processes against one session bus, a launcher and a Python listener, and reads
 * back what the listener prints. The launcher is spawned first, and construction ends only after
 * the listener has written its ready word. The queries then work from events.txt alone: each call
 * reads the file afresh, lines() filters text(), and waitFor() polls lines(). The destructor stops
 * the children in reverse order.
 */
#include "support/atspi_listener.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/daemon.h"

namespace zarvo::test {

AtspiListener::AtspiListener(const std::string& sessionBus) {
  const auto root = dir_.path();
  std::filesystem::create_directories(root / "run");
  std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
  // The launcher keeps its bus's socket in the runtime folder, or under HOME without one. DISPLAY
  // goes unset (an empty one makes the registry it starts fail).
  const std::vector<std::pair<std::string, std::string>> env = {{"DBUS_SESSION_BUS_ADDRESS", sessionBus},
                                                                {"XDG_RUNTIME_DIR", (root / "run").string()},
                                                                {"HOME", root.string()}};
  launcher_ = spawnDaemon({"env", "-u", "DISPLAY", "/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, -1,
                          (root / "launcher.log").string(), env);
  // The system's Python: the listener's modules are Debian's.
  listener_ = spawnDaemon({"/usr/bin/python3", ZARVO_ATSPI_LISTENER}, -1, (root / "events.txt").string(), env);
  // The newline is part of the match, so a half-written word does not count. Standard error goes
  // to the same file, so the exception also carries a Python traceback.
  if (!waitForDaemon([&] { return text().find("tayyor\n") != std::string::npos; }, 20))
    throw std::runtime_error("the AT-SPI listener did not start: " + text());
  alwaysOn_ = std::make_unique<ScopedEnv>("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
}

AtspiListener::~AtspiListener() {
  stopDaemon(listener_);
  stopDaemon(launcher_);
}

std::string AtspiListener::text() const {
  std::ifstream in(dir_.path() / "events.txt");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> AtspiListener::lines() const {
  std::vector<std::string> r;
  std::istringstream in(text());
  // The separator marks an event line; the ready word and error output lack it and are dropped.
  for (std::string line; std::getline(in, line);)
    if (line.find(" | ") != std::string::npos) r.push_back(line);
  return r;
}

std::optional<std::string> AtspiListener::waitFor(const std::vector<std::string>& parts, double seconds,
                                                  std::size_t from) const {
  std::optional<std::string> found;
  waitForDaemon(
      [&] {
        const auto all = lines();
        // `from` counts event lines as lines() returns them, not lines of the file: 3 skips the
        // first three events.
        for (std::size_t i = from; i < all.size() && !found; ++i) {
          bool every = true;
          for (const auto& p : parts) every = every && all[i].find(p) != std::string::npos;
          if (every) found = all[i];
        }
        return found.has_value();
      },
      seconds);
  return found;
}

}  // namespace zarvo::test
