// AppDelegate: the one object that owns the dictation machinery: the status item, the shortcut, the
// dictation cycle (hot key -> microphone -> engine -> clean-up -> insertion -> history), the
// kept-audio retry and the idle unload of the speech model.
//
// The entry makes one from its parts (DiktovkaQismlari) and, in its start-up sequence, opens the
// tray and the shortcut through it. Everything here runs on the main thread, except
// the file work it hands to the worker (pruning, saving and reading kept audio). Callbacks from the
// microphone, the engine, timers and workers hold the delegate weakly: once it is gone they do
// nothing (the busy state is still brought back).
//
// Intervals (the repeat filter, the opening guard, the too-short test) are measured on the
// monotonic clock, so a wall clock set back does not swallow key presses. Failures never raise a
// dialog: they become timed overlay messages and log lines.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/diktovka_qismlari.h"
#include "app/hot_key_config.h"
#include "app/single_instance.h"
#include "core/notifications.h"

namespace zarvo {

class AppDelegate {
 public:
  // Cycle constants, in seconds unless named otherwise.
  static constexpr double takrorFiltri = 0.4;
  static constexpr double ochishQoriqchisi = 10;
  static constexpr double yozishChegarasi = 600;
  static constexpr float jimlikChegarasi = 0.0005f;
  static constexpr double juda_qisqa = 1.0;
  static constexpr std::size_t qisqaBoshNatija = 8000;  // samples
  static constexpr double boshTurishMuddati = 180;
  static constexpr double avtoQaytaKechikishi = 3.0;
  // After a failed recognition: the reason shows this long, then where the kept audio is retried.
  static constexpr double qaytaYoliKechikishi = 3.5;
  static constexpr const char* qaytaYoliXabari = "Menyuda: «Saqlangan ovozni matnga oʻgirish»";

  // Throws std::invalid_argument naming the empty seams when qismlar is not complete.
  AppDelegate(DiktovkaQismlari qismlar, BuyruqQatori qator);
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // The start line of the log.
  std::string ishgaTushishQatori() const;
  // The tray icon (qismlar.tray), or the main window when the desktop has no tray.
  void trayniOch();
  // Registers the stored shortcut and shows it in the main window; when another application holds
  // it, the overlay says so.
  void hotkeyniOch();
  // The first run: launch at login on, and the main window shown. Later runs started by hand bring
  // the main window forward.
  void startOnboardingIfNeeded();

  // A request of a newer copy: come forward, or open its files.
  void nusxaSorovi(const NusxaSorovi& sorov);
  // Files opened with the application (command line or a newer copy).
  void fayllarniOch(const std::vector<std::string>& fayllar);
  // The model download finished: onboarding, then an automatic kept-audio retry.
  void modelTayyor();

  // The status menu's actions, which the main window's menu bar offers too; they do nothing once
  // the delegate is gone.
  StatusMenyu::Amallar amallar() const;
  void toggle();
  void qaytaUrinBosildi();
  void oynaniOch();
  // A shortcut chosen in the settings: registered, stored and shown; false keeps the previous one.
  bool hotkeySaqlandi(const HotKeyConfig& c);
  // The retry item before the menu opens: whether it is visible, and its title.
  std::pair<bool, std::string> qaytaItemHolati() const;

  // An automatic kept-audio run, unless dictation is busy or a studio job runs.
  void avtoQaytaUrin();
  // (Re)arms the 180 s timer that unloads the speech model.
  void scheduleIdleUnload();

  // For checks.
  bool boshlanyapti() const { return boshlanyapti_; }
  bool qaytaIshlanyapti() const { return qaytaIshlanyapti_; }
  const HotKeyConfig& hkConfig() const { return hkConfig_; }

 private:
  struct QaytaYurish;

  // amal run on this delegate while it lives; nothing after.
  std::function<void()> bilan(void (AppDelegate::*amal)()) const;

  // Dictation cycle.
  void yozishniBoshla();
  void mikrofonJavobi(const Recorder::Natija& natija);
  void yozishniToxtat();
  // Finishing.
  void finishTranscription(const std::string& text, const std::vector<float>& samples, int belgi);
  void ovozniSaqla(std::vector<float> samples, const std::string& sabab);
  // A text that could not be inserted: on the clipboard in plain, with the overlay saying so.
  void clipboardgaQoldir(const std::string& matn);
  // Kept-audio retry.
  void saqlanganlarniOgir(bool qolda);
  void faylniOgir(std::shared_ptr<QaytaYurish> yurish, std::size_t i);
  void yurishniTugat(const std::shared_ptr<QaytaYurish>& yurish);
  // The tray's menu asks its titles again (the shortcut, the kept-audio count).
  void trayniYangila();

  DiktovkaBand& band() const;
  bool studiyaIshlayapti() const;
  // Adds the entry to the history and hands it to the window's list; false, with the list as it
  // was, when the file was not written.
  bool tarixgaQosh(const DiktovkaYozuvi& yozuv);
  std::filesystem::path saqlanmaganPapka() const;
  double hozir() const { return q_.soat->monotonic(); }

  DiktovkaQismlari q_;
  const BuyruqQatori qator_;
  Overlay& overlay_;
  std::unique_ptr<StatusMenyu> statusItem_;
  std::unique_ptr<HotKey> hotkey_;
  HotKeyConfig hkConfig_;
  std::unique_ptr<Taymer> idleTimer_;
  std::optional<double> oxirgiToggle_;
  bool boshlanyapti_ = false;
  double boshlashVaqti_ = 0;
  std::unique_ptr<Taymer> maxYozishTimer_;
  double yozishBoshlandi_ = 0;
  std::unique_ptr<Taymer> avtoQaytaTimer_;
  std::unique_ptr<Taymer> qaytaYoliTimer_;
  bool qaytaIshlanyapti_ = false;
  std::set<std::string> avtoUrinilgan_;
  NotificationCenter::Observation studiyaKuzatuvi_;
  // Callbacks from other threads and timers hold this weakly.
  std::shared_ptr<AppDelegate*> ozi_ = std::make_shared<AppDelegate*>(this);
};

}  // namespace zarvo
