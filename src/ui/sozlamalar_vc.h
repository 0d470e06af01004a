// SozlamalarVC: the settings page shown in the settings sheet: one scrolling page with the dictation
// hot key, the microphone, launch at login, the update state and the two permissions, and behind the
// "Qoʻshimcha sozlamalar" link the advanced options (insert mode, apostrophe, diagnostic mode, the
// statistics notice, log, licences, uninstall) and the AI provider block. No save button: every
// control applies its change at once; the AI block's fields when their editing ends and again when
// the page hides.
//
// Showing the page re-reads everything (preferences, login entry, keys, permissions, update line)
// and starts a 1.5 s permission poll; hiding it ends a hot-key capture, saves the AI block, stops the
// poll and drops a model-list request in flight. A hot key is captured through an application event
// filter that exists only while capturing and swallows every key press meanwhile.
//
// Nothing that can block runs on the main thread: the sound server's device list, the model list
// and the connection test run through SozlamalarQismlari::fon and come back through the main queue;
// an answer that is no longer wanted (the page asked again, the provider changed) is dropped.
// Made once by the main window and kept; main thread only.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/llm_mijoz.h"
#include "app/hot_key_config.h"
#include "audio/mic_device.h"
#include "core/clock.h"
#include "core/fon_ish.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QUrl;
class QKeyEvent;

namespace zarvo {

class BosiladiganYozuv;
class FonliTugma;
class HttpCancel;
class Ruxsatlar;
struct RuxsatHolati;
class Tugmacha;

// What the page works with; the entry fills it with the real parts (tizim()), tests with fakes.
struct SozlamalarQismlari {
  // Runs blocking work off the main thread.
  FonIsh fon;
  // The sound server's input devices and its default input (may block for seconds).
  std::function<std::vector<MicDevice>()> qurilmalar;
  std::function<std::optional<MicDevice>()> standartQurilma;
  // Launch at login: the state of the autostart entry, a change of it (false when refused) and its
  // file, named when a change is refused.
  std::function<bool()> avtoYoqilgan;
  std::function<bool(bool)> avtoOrnat;
  std::filesystem::path avtoFayl;
  // What the desktop lets Zarvo do (microphone, typing); none shows both as not granted.
  Ruxsatlar* ruxsatlar = nullptr;
  // The update controller.
  std::function<bool()> yangilanishFaol;
  std::function<std::optional<double>()> oxirgiTekshiruv;
  std::function<void()> hozirTekshir;
  // The keys in the desktop's key store: read, and store (0 on success, else the store's code).
  std::function<std::string(const std::string& provayder)> kalitOqi;
  std::function<std::int32_t(const std::string& provayder, const std::string& kalit)> kalitSaqla;
  // The AI client's pauses and time limits.
  LLMMijoz::Vaqtlar llmVaqtlar;
  // Opens a file or address with the desktop's application for it.
  std::function<void(const QUrl&)> och;
  // Opens the desktop's terminal; false when there is none.
  std::function<bool()> terminalOch;
  // Where the installed resources (licences, uninstall script) are.
  std::filesystem::path resurslar;
  // The donation window.
  std::function<void()> donat;
  const Clock* soat = &Clock::system();

  // The real parts of this desktop: AudioDevices, LoginItem::joriy(), Yangilovchi::birgalik(),
  // Kalitlar, xdg-open, x-terminal-emulator, Yollar::resurslar(), and the given permissions.
  static SozlamalarQismlari tizim(FonIsh fon, Ruxsatlar* ruxsatlar);
};

class SozlamalarVC final : public QScrollArea {
 public:
  explicit SozlamalarVC(HotKeyConfig joriy, SozlamalarQismlari q, QWidget* ota = nullptr);
  ~SozlamalarVC() override;

  // The hot key shown; the main window calls it when the hot key is installed at launch.
  void update(const HotKeyConfig& c);

  // Asked to register a newly captured hot key; true when it is registered.
  std::function<bool(const HotKeyConfig&)> onSave;
  // Asks the owner to close the sheet; no control of the page calls it.
  std::function<void()> onYop;
  // Called when the page's content height changes (the advanced block opens or closes).
  std::function<void()> onBalandlik;

  // Shows the donation window.
  void openDonate();

  // The height the page's content wants at a page width of en.
  int hujjatBalandligi(int en) const;

  // What the page shows, for the sheet and for checks.
  const HotKeyConfig& joriyHotkey() const { return joriyHotkey_; }
  bool recording() const { return recording_; }
  bool qoshimchaOchiq() const { return qoshimchaOchiq_; }
  QWidget* hujjat() const { return hujjat_; }
  const std::vector<MicDevice>& micList() const { return micList_; }
  const std::string& taklifQilingan() const { return taklifQilingan_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  // 7.107: page, lifecycle, hot key, microphone, login, updates, permissions.
  void loadView();
  void viewWillAppear();
  void viewDidDisappear();
  void toggleRecord();
  void startRecording();
  void stopRecording();
  void hotkeyniYangila();
  bool tugmaBosildi(QKeyEvent* e);
  void qurilmalarniSora();
  void micChanged(int index);
  void micOgohlantirishi();
  void avtoOzgardi(bool yoqilsin);
  void yangilanishIzohiniYangila();
  void yangilanishniTekshir();
  void ruxsatniYangila();
  void ruxsatniKorsat(const RuxsatHolati& h);
  void axniOch();

  // 7.108: the advanced block.
  QWidget* qurQoshimcha();
  void qoshimchaniAlmashtir();
  void modeOzgardi(int index);
  void apostrofOzgardi(bool on);
  void diagnostikaOzgardi(bool on);
  void logniOch();
  void litsenziyalarniOch();
  void ilovaniOchir();

  // 7.109: the AI provider block.
  QWidget* qurLlm();
  void llmniYukla();
  void llmniSaqla();
  void provayderOzgardi(int index);
  void modellarniYangila() { modellarniOl(true); }
  void taklifgaOt();
  void ulanishniTekshir();
  void xosQatorniYangila();
  void modellarniKorsat(const std::vector<std::string>& list);
  void modellarniOl(bool qolda);
  void modelniBekorQil();
  void kalitTahrirTugadi();
  void baseURLTahrirTugadi();
  void modelTanlandi();
  std::optional<Provayder> tanlanganProvayder() const;
  bool manzilRuxsatEtilganmi(const std::string& base) const;
  void ochiqManzilniSora(const std::string& base);

  SozlamalarQismlari q_;

  // The page, in the order of the settings' fields.
  bool monitor_ = false;
  bool recording_ = false;
  HotKeyConfig joriyHotkey_;
  QWidget* hujjat_ = nullptr;
  QLabel* hotkeyChip_ = nullptr;
  FonliTugma* hotkeyTugma_ = nullptr;
  QLabel* hotkeyIzoh_ = nullptr;
  QComboBox* micPopup_ = nullptr;
  QLabel* micWarning_ = nullptr;
  Tugmacha* avtoSwitch_ = nullptr;
  QLabel* yangilanishIzoh_ = nullptr;
  QLabel* mikBelgi_ = nullptr;
  QLabel* mikYozuv_ = nullptr;
  QLabel* axBelgi_ = nullptr;
  FonliTugma* axTugma_ = nullptr;
  QTimer* ruxsatTimer_ = nullptr;
  BosiladiganYozuv* qoshimchaLink_ = nullptr;
  QWidget* qoshimcha_ = nullptr;
  bool qoshimchaOchiq_ = false;
  QComboBox* modePopup_ = nullptr;
  Tugmacha* apostrofSwitch_ = nullptr;
  Tugmacha* diagnostikaSwitch_ = nullptr;
  QComboBox* provayderPopup_ = nullptr;
  QLineEdit* kalitMaydon_ = nullptr;
  QLineEdit* baseURLMaydon_ = nullptr;
  QLabel* ochiqOgohlantirish_ = nullptr;
  QComboBox* modelCombo_ = nullptr;
  QLabel* modelHolati_ = nullptr;
  QWidget* eskirganQator_ = nullptr;
  QLabel* eskirganYozuv_ = nullptr;
  FonliTugma* eskirganTugma_ = nullptr;
  std::string taklifQilingan_;
  std::shared_ptr<HttpCancel> modelTask_;
  std::uint64_t modelAvlod_ = 0;
  QWidget* xosQator_ = nullptr;
  FonliTugma* tekshirTugma_ = nullptr;
  QLabel* tekshirNatija_ = nullptr;
  std::vector<MicDevice> micList_;
  std::optional<MicDevice> standart_;
  std::uint64_t qurilmaAvlod_ = 0;
  bool qurilmalarKeldi_ = false;
  // Plain-http addresses the user agreed to send the key to, this session.
  std::vector<std::string> ochiqRozilik_;
  bool ochiqSoralmoqda_ = false;
  // The key as the key store last gave or took it; none when no provider is chosen.
  std::optional<std::string> saqlanganKalit_;
};

}  // namespace zarvo
