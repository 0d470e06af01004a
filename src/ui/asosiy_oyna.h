// AsosiyOyna: the controller of the main window, with its three sections (dictation, studio,
// translation), the section switch in the toolbar, the update banner, the menu bar and the settings
// dialog. The window is built at the first call that shows it and then kept; closing only hides it.
//
// A shown window is a normal top-level window with a taskbar entry; once closed, the application
// lives on in the tray (the entry turns off quitting on the last window). Coming forward means
// show, raise and activate; a window manager may still decline the focus.
//
// Callbacks are set once by the entry. Main thread only.
#pragma once

#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/banner_xabar.h"
#include "ui/bolim.h"

class QMainWindow;
class QDialog;

namespace zarvo {

struct HotKeyConfig;
class AsosiyOynaWidget;

class AsosiyOyna {
 public:
  AsosiyOyna();
  ~AsosiyOyna();
  AsosiyOyna(const AsosiyOyna&) = delete;
  AsosiyOyna& operator=(const AsosiyOyna&) = delete;

  // The one controller of the process, created on first use.
  static AsosiyOyna& birgalik();

  // Builds the window when needed, brings it forward and shows section b.
  void korsat(Bolim b);
  // Brings the window forward keeping its section; korsat(yozish) when it does not exist yet.
  void oldingaChiqar();
  // Shows the studio section and hands it the file.
  void studiyagaFayl(const std::filesystem::path& fayl);
  // The recording state, shown by the dictation section.
  void diktovkaHolati(bool yozilyapti);
  // The global shortcut's display text ("Ctrl+Alt+D" until the first call).
  void hotkeyniOrnat(const std::string& korinishi);

  // The user clicked the dictation section's recording control.
  std::function<void()> onDiktovka;
  // The user chose a new shortcut in the settings; true when it is registered and stored.
  std::function<bool(const HotKeyConfig&)> onHotkeySaqlandi;

  // Menu actions: the settings dialog (building the window first when needed), the studio's file
  // chooser, and the section of a "Koʻrinish" item's tag (0…2; others do nothing).
  void menyuSozlamalar();
  void menyuFaylOch();
  void menyuBolim(int tag);

  // Keeps xabar as the pending update message and shows it, unless its key is the one the user
  // closed last (kept under "yangilanishYopildi").
  void yangilanishBor(BannerXabar xabar);
  // Drops a pending message that has no key and hides the banner.
  void yangilanishYoq();

  // What the window shows, for the entry and for checks.
  QMainWindow* oyna() const;
  std::optional<Bolim> joriyBolim() const;
  QDialog* sozlamalar() const { return sozlamalar_; }
  const std::optional<std::filesystem::path>& studiyaFayli() const { return studiyaFayli_; }

  static constexpr const char* yopilganKalit = "yangilanishYopildi";

 private:
  void qur();
  void oldinga();
  void bannerniYangila();

  std::unique_ptr<AsosiyOynaWidget> oyna_;
  QPointer<QDialog> sozlamalar_;
  std::optional<BannerXabar> kutayotgan_;
  std::optional<std::filesystem::path> studiyaFayli_;
  std::string hotkeyMatni_ = "Ctrl+Alt+D";
  bool yozilyapti_ = false;
};

}  // namespace zarvo
