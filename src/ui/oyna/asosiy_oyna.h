// AsosiyOyna: the controller of the one main window: the three sections (dictation, studio,
// translation) switched from the toolbar, the settings sheet, the update banner, the donation window,
// the hand-overs of files and texts and the translation-model download.
//
// The window is built at the first call that shows it and kept for the controller's life (closing
// only hides it); korsat() and oldingaChiqar() bring the same window back with its sections as they were.
// Each section is made through its maker in the parts the first time it is shown or handed something, the
// dictation section when the window is built; none is ever released. The settings sheet is made at
// its first opening and reused. A shown window is a normal top-level window with a taskbar entry;
// coming forward means show, raise and activate (a window manager may still decline the focus).
//
// The entry gives the parts at construction and fills the callbacks once, before the first window
// call. Main thread only.
#pragma once

#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hot_key_config.h"
#include "app/status_menyu.h"
#include "update/banner_xabar.h"
#include "core/defaults.h"
#include "core/taymer.h"
#include "net/downloader.h"
#include "translation/til.h"
#include "ui/oyna/bolim.h"
#include "ui/oyna/bolim_vc.h"
#include "ui/oyna/konteyner_vc.h"

class QButtonGroup;
class QMainWindow;
class QToolBar;

namespace zarvo {

class DonateWindow;
class DownloadSheet;

// What the main window is made of beyond its own widgets; every member is required.
struct AsosiyOynaQismlari {
  // The sections and the settings sheet.
  BolimYasovchilar bolimlar;
  // Timers of the donation window.
  Rejalashtiruvchi taymer;
  // The settings: the stored hot key, the dismissed update banner.
  Defaults* sozlamalar = nullptr;
  // Makes one attempt at installing the translation model, for the download sheet.
  std::function<std::unique_ptr<Downloader>()> tarjimaModeliYuklash;
  // The hot key when none is stored (HotKeyConfig::standart).
  HotKeyConfig standartHotKey;

  // The names of the members left empty ("bolimlar.tarjima").
  std::vector<std::string> bosJoylar() const;
};

class AsosiyOyna {
 public:
  // Throws std::invalid_argument naming the empty members of qismlar.
  explicit AsosiyOyna(AsosiyOynaQismlari qismlar);
  ~AsosiyOyna();
  AsosiyOyna(const AsosiyOyna&) = delete;
  AsosiyOyna& operator=(const AsosiyOyna&) = delete;

  // On the next turn of the event loop, looks whether a titled window of ours is still shown; when
  // none is, posts the notification oynalarYopildi (the delegate tells where Zarvo lives on). Called
  // when the main window or the donation window closes.
  static void faollikSiyosatiniYangila();
  // Whether a window with a title bar of this application is shown (not popups, tooltips, tools).
  static bool titliOynaKorinadi();

  // The dictation's actions: the section's card starts or stops a dictation (toggle), and the menu
  // bar offers all of them, as the tray does.
  StatusMenyu::Amallar diktovkaAmallari;
  // A new hot key chosen in the settings; true when it is registered (and stored).
  std::function<bool(const HotKeyConfig&)> onHotkeySaqlandi;

  // Builds the window when needed, brings it forward and shows section b.
  void korsat(Bolim b = Bolim::yozish);
  // Brings the window forward keeping its section; korsat(yozish) when it does not exist yet.
  void oldingaChiqar();
  // The hot key installed at launch: its text goes to the dictation section, the config to the
  // settings sheet when it exists.
  void hotkeyniOrnat(const HotKeyConfig& config);
  // The recording state, shown by the dictation section (also by one made later).
  void diktovkaHolati(bool yozilyapti);
  // Shows the studio section and hands it the file.
  void studiyagaFayl(const std::filesystem::path& fayl);
  // Shows the translation section and hands it the text, with the target language when given.
  void tarjimagaMatn(const std::string& matn, std::optional<Til> maqsad = std::nullopt);

  // Keeps xabar as the pending update message (also while there is no window) and shows it in the
  // banner, unless its key is the one the user closed last.
  void yangilanishBor(BannerXabar xabar);
  // Drops a pending message that has no key and hides the banner; a message with a key stays.
  void yangilanishYoq();

  // Menu actions: the settings sheet (building the window first when needed), the studio's file
  // chooser, and the section of a "Koʻrinish" item's tag (0…2; others do nothing).
  void menyuSozlamalar();
  void menyuFaylOch();
  void menyuBolim(int tag);
  // The gear: opens the settings sheet window-modal over the window; nothing without a window or
  // while the sheet is open.
  void sozlamalarniOch();
  // Shows the donation window in front of whatever is open.
  void donatOch();

  // What the window holds, for the entry and for checks.
  QMainWindow* oyna() const;
  Bolim joriyBolim() const { return joriyBolim_; }
  KonteynerVC* konteyner() const { return konteyner_; }
  DiktovkaBolimi* diktovka() const { return yozishVC_; }
  StudiyaBolimi* studiya() const { return faylVC_; }
  TarjimaBolimi* tarjima() const { return tarjimaVC_; }
  SozlamalarOynasi* sozlamalar() const { return sozlamalar_; }
  DonateWindow* donat() const { return donat_.get(); }
  DownloadSheet* tarjimaYuklovchi() const { return tarjimaYuklovchi_.get(); }

 private:
  class Oyna;

  void qur();
  QToolBar* asboblarniQur();
  void menyuniQur(QToolBar& asboblar);
  void olchamniQoy(const QToolBar& asboblar);
  void oldinga();
  void tabniKorsat(Bolim b);
  StudiyaBolimi* faylniOl();
  TarjimaBolimi* tarjimaniOl();
  void tarjimaModeliniYukla();
  bool hotkeySaqla(const HotKeyConfig& config);
  void sozlamalarniYop();

  const AsosiyOynaQismlari q_;
  std::unique_ptr<Oyna> oyna_;
  QPointer<KonteynerVC> konteyner_;
  QButtonGroup* segment_ = nullptr;
  QPointer<DiktovkaBolimi> yozishVC_;
  QPointer<StudiyaBolimi> faylVC_;
  QPointer<TarjimaBolimi> tarjimaVC_;
  QPointer<SozlamalarOynasi> sozlamalar_;
  std::unique_ptr<DonateWindow> donat_;
  std::unique_ptr<DownloadSheet> tarjimaYuklovchi_;
  std::optional<BannerXabar> kutayotganYangilanish_;
  std::optional<HotKeyConfig> hotkeyKonfig_;
  std::string hotkeyMatni_ = "Ctrl+Alt+D";
  bool yozilyaptiHolati_ = false;
  Bolim joriyBolim_ = Bolim::yozish;
};

}  // namespace zarvo
