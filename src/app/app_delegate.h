// AppDelegate: the application around the dictation cycle: the tray icon with its menu, the actions
// the main window's menu bar offers too, the shortcut's registration, the start line, onboarding,
// files opened with the application and requests of newer copies. The cycle itself (DiktovkaDavri)
// is made by the entry and handed in; the delegate joins the tray, the menus and the shortcut to it.
//
// The entry makes one from its parts and, in its start-up sequence, opens the tray and the shortcut
// through it. Main thread only. The actions it hands out check its Liveness: once it is gone they do
// nothing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/diktovka_davri.h"
#include "app/hot_key.h"
#include "app/hot_key_config.h"
#include "app/login_item.h"
#include "app/status_menyu.h"
#include "core/notifications.h"
#include "platform/single_instance.h"

namespace zarvo {

class AppDelegate {
 public:
  struct Qismlari {
    // The tray icon with the status menu over these actions; none when the desktop has no tray.
    std::function<std::unique_ptr<StatusMenyu>(StatusMenyu::Amallar)> tray;
    // The shortcut's registration (not yet installed), calling bosildi at each press.
    std::function<std::unique_ptr<HotKey>(std::function<void()> bosildi)> hotkey;
    // The launch-at-login entry the first run turns on; none for a copy run from its build folder,
    // which never enters itself.
    std::optional<LoginItem> login;
    Defaults* sozlamalar = nullptr;  // the hot key, onboarding
    HotKeyConfig standartHotKey;     // the hot key when none is stored (HotKeyConfig::standart)
    Overlay* overlay = nullptr;      // tells when the shortcut cannot be had
    // The main window: show it on the dictation section; bring it forward keeping its section; show
    // the studio with a file; show the installed shortcut.
    std::function<void()> korsatYozish;
    std::function<void()> oldingaChiqar;
    std::function<void(const std::filesystem::path&)> studiyagaFayl;
    std::function<void(const HotKeyConfig&)> hotkeyniOrnat;
    std::function<bool()> modelTayyormi;       // ModelStore::isReady
    std::function<std::optional<std::string>()> modelYoli;  // ModelStore::existingPath, for the start line
    std::function<void()> modelYuklashKorsat;  // the speech-model download window
    // A desktop notification (platform/dbus/desktop_notifier.h): a title and one paragraph.
    std::function<void(const std::string& sarlavha, const std::string& matn)> bildirishnoma;
    std::string arxitektura;                   // the machine's, for the start line
    std::string osMatni;                       // the system's (Tizim::osMatni()), for the start line

    // The names of the seams left empty; none in a usable set.
    std::vector<std::string> bosJoylar() const;
  };

  // davr must outlive the delegate. Throws std::invalid_argument naming the empty seams when
  // qismlar is not complete.
  AppDelegate(DiktovkaDavri& davr, Qismlari qismlar, BuyruqQatori qator);
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // The start line of the log.
  std::string ishgaTushishQatori() const;
  // The tray icon (qismlar.tray), or the main window when the desktop has no tray.
  void trayniOch();
  // Registers the stored shortcut and shows it in the main window; when another application holds
  // it, the overlay says so; any other failure is logged.
  void hotkeyniOch();
  // The first run: launch at login on, and the main window shown. Later runs started by hand bring
  // the main window forward.
  void startOnboardingIfNeeded();

  // A request of a newer copy: come forward, open its files, or toggle dictation (zarvo --toggle).
  void nusxaSorovi(const NusxaSorovi& sorov);
  // Files opened with the application (command line or a newer copy).
  void fayllarniOch(const std::vector<std::string>& fayllar);
  // The model download finished: onboarding, then an automatic kept-audio retry.
  void modelTayyor();

  // Every window of ours was closed (the notification oynalarYopildi): the log says where Zarvo lives
  // on. With no tray, the first time in a run the desktop is told in a notification that the hot key
  // still records, how to open the window again and how to quit.
  void oynalarYopildi();

  // The status menu's actions, which the main window's menu bar offers too.
  StatusMenyu::Amallar amallar();
  // A shortcut chosen in the settings: registered, stored and shown; false, with the reason logged,
  // keeps the previous one.
  bool hotkeySaqlandi(const HotKeyConfig& c);
  // The retry item before the menu opens: whether it is visible, and its title.
  std::pair<bool, std::string> qaytaItemHolati() const;

  const HotKeyConfig& hkConfig() const { return hkConfig_; }

 private:
  // amal run on this delegate while it lives; nothing after.
  std::function<void()> bilan(void (AppDelegate::*amal)());
  void toggle();
  void qaytaUrin();
  void oynaniOch();
  // The tray's menu asks its titles again (the shortcut, the kept-audio count).
  void trayniYangila();

  DiktovkaDavri& davr_;
  Qismlari q_;
  const BuyruqQatori qator_;
  std::unique_ptr<StatusMenyu> statusItem_;
  std::unique_ptr<HotKey> hotkey_;
  HotKeyConfig hkConfig_;
  NotificationCenter::Observation oynalarKuzatuvi_;
  bool fondaAytildi_ = false;  // the no-tray notice went out in this run
  Liveness tirik_;  // the actions handed out check it
};

}  // namespace zarvo
