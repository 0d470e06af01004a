// A system tray for the test X server, as a panel offers one: it takes the tray selection of screen
// 0, takes in the icon a client asks to dock (the XEmbed tray protocol) and shows it in a small
// window of its own at the top left of the screen. The selection is given up at the end of scope.
#pragma once

#include <optional>
#include <utility>

namespace zarvo::test {

class SinovTray {
 public:
  SinovTray();
  ~SinovTray();
  SinovTray(const SinovTray&) = delete;
  SinovTray& operator=(const SinovTray&) = delete;

  // Whether the tray holds the selection (false without an X server).
  bool ishlaydi() const;
  // Waits up to soniya for an icon to dock and gives the screen point at its middle.
  std::optional<std::pair<int, int>> belginiKut(double soniya = 20);

 private:
  struct Ichki;
  Ichki* i_;
};

}  // namespace zarvo::test
