// StatusMenyu: the tray icon with the status menu: "Diktovka  (<shortcut>)", the kept-audio retry
// item (hidden while there is nothing to retry), "Oynani ochish", a separator and "Chiqish"
// (Ctrl+Q). A click on the icon opens the same menu. The icon is the application's window icon,
// which the application sets before it makes the tray. The main window's menu bar offers the same
// actions (app/main_menu.h), so a desktop without a tray loses none of them.
//
// The dictation item's and the retry item's titles (and the retry item's visibility) are asked of
// the actions each time the menu is about to open and whenever yangila() is called (some tray hosts
// open the menu without telling the application first). Main thread only; Qt owns the icon and the
// menu.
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
    // The retry item: whether there is anything to retry, and its title with the count.
    std::function<std::pair<bool, std::string>()> qaytaHolati;
    // The dictation item's title, with the shortcut.
    std::function<std::string()> diktovkaNomi;
  };

  // The tray icon, shown; none when the desktop has no system tray.
  static std::unique_ptr<StatusMenyu> yarat(Amallar amallar);
  // The icon and menu, whether or not a tray shows them.
  explicit StatusMenyu(Amallar amallar);
  ~StatusMenyu();
  StatusMenyu(const StatusMenyu&) = delete;
  StatusMenyu& operator=(const StatusMenyu&) = delete;

  void yangila();

 private:
  struct Ichki;
  std::unique_ptr<Ichki> i_;
};

}  // namespace zarvo
