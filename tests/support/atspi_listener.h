// AtspiListener: what a screen reader hears from the applications on a D-Bus session bus of the
// test's own. Starts the accessibility bus launcher on that bus (which runs the accessibility bus
// and the AT-SPI registry on it), then a listener (atspi_listener.py, over pyatspi as a screen reader
// is) that writes one line per event a screen reader speaks from:
//   "<event> <detail> | <role> «<name>» | «<description>» | <window's role> «<window's name>»"
// for object:state-changed:showing and :focused and object:property-change:accessible-name and
// :accessible-description (the window: the event's object's top-level ancestor); a role and name
// are followed by " labelled «<name>»" for each object they are labelled by (a combo box is heard
// by its label: its own name on Linux is the value it shows). For the object's
// life QT_LINUX_ACCESSIBILITY_ALWAYS_ON is set, so a Qt application started meanwhile exposes itself
// to it. The launcher runs without DISPLAY: with one it announces its bus on the X server's root
// window, where every later client of the shared test server would find it.
// The constructor returns once the listener is registered; throws std::runtime_error when a part
// does not start. Everything ends with the object, or with the test process.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace zarvo::test {

class AtspiListener {
 public:
  // sessionBus: the address of the bus (a PrivateKeyring's).
  explicit AtspiListener(const std::string& sessionBus);
  ~AtspiListener();
  AtspiListener(const AtspiListener&) = delete;
  AtspiListener& operator=(const AtspiListener&) = delete;

  // The event lines written so far, oldest first.
  std::vector<std::string> lines() const;
  // The listener asks the application for each event's object over D-Bus, so on a loaded machine it
  // falls well behind a burst (a window showing hundreds of widgets): a wait allows for that.
  static constexpr double kWait = 60;

  // Waits until a line after the first `from` holds every one of parts; that line, or none when
  // none does within `seconds`.
  std::optional<std::string> waitFor(const std::vector<std::string>& parts, double seconds = kWait,
                                     std::size_t from = 0) const;
  // All lines, for a failing test's message.
  std::string text() const;

 private:
  TempDir dir_;
  pid_t launcher_ = -1;
  pid_t listener_ = -1;
  std::unique_ptr<ScopedEnv> alwaysOn_;
};

}  // namespace zarvo::test
