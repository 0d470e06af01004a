// StatusMenyu: the tray icon with the status menu: "Diktovka  (<shortcut>)", the kept-audio retry
// item (hidden while there is nothing to retry), "Oynani ochish", a separator and "Chiqish"
// (Ctrl+Q). A click on the icon opens the same menu. The icon is the application's window icon,
// which the application sets before it makes the tray.
//
// The retry item asks qaytaHolati() for its visibility and title each time the menu is about to
// open and whenever qaytaYangila() is called (some tray hosts open the menu without telling the
// application first). Main thread only; Qt owns the icon and the menu.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace zarvo {

class StatusMenyu {
 public:
  struct Amallar {
    std::function<void()> toggle;
    std::function<void()> qaytaUrin;
    std::function<void()> oynaniOch;
    std::function<std::pair<bool, std::string>()> qaytaHolati;
  };

  // The tray icon, shown; none when the desktop has no system tray.
  static std::unique_ptr<StatusMenyu> yarat(Amallar amallar);
  // The icon and menu, whether or not a tray shows them.
  explicit StatusMenyu(Amallar amallar);
  ~StatusMenyu();
  StatusMenyu(const StatusMenyu&) = delete;
  StatusMenyu& operator=(const StatusMenyu&) = delete;

  void setDiktovkaTitle(const std::string& title);
  void qaytaYangila();

 private:
  struct Ichki;
  std::unique_ptr<Ichki> i_;
};

}  // namespace zarvo
