// AsosiySozlamalar: the general part of the settings page, under its title: the dictation hot key
// with the way it reaches Zarvo in this session (and, in a Wayland session, the GNOME shortcut to
// add or the compositor line to bind), the microphone, launch at login, the update state and the
// two permissions. Every control applies its change at once.
//
// korsatiladi() re-reads the microphones, the login entry, the permissions and the update line and
// starts a 1.5 s permission poll; yashirildi() ends a hot-key capture and stops the poll. A hot key
// is captured through an application event filter that exists only while capturing and swallows
// every key press meanwhile.
//
// The sound server's device list may block for seconds: it is asked through Qismlari::fon and comes
// back through the main queue; an answer to an earlier showing is dropped. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hot_key_config.h"
#include "audio/audio_devices.h"
#include "core/clock.h"
#include "core/defaults.h"
#include "core/fon_ish.h"
#include "core/notifications.h"
#include "core/taymer.h"
#include "ui/sozlamalar/sozlamalar_sahifasi.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QLayout;

namespace zarvo {

class FonliTugma;
class HotKeyYollari;
class Ruxsatlar;
struct RuxsatHolati;
class Tugmacha;

class AsosiySozlamalar final : public SozlamalarSahifasi {
 public:
  // What the part works with; src/main/ fills it with the real parts, tests with fakes. Every seam
  // is required (bosJoylar()).
  struct Qismlari {
    // The keysym of a key code in the current keymap, without modifiers; 0 when none. Names a
    // captured hot key.
    std::function<unsigned long(unsigned keycode)> keysymOf;
    // Runs the device list off the main thread.
    FonIsh fon;
    // The sound server's answer: whether it has an input, its input devices and the default one
    // (may block for seconds).
    std::function<AudioDevices::Inputs()> kirishlar;
    // Launch at login: the state of the autostart entry, a change of it (none when done, else the
    // system's words for why not) and its file, named when a change is refused.
    std::function<bool()> avtoYoqilgan;
    std::function<std::optional<std::string>(bool)> avtoOrnat;
    std::filesystem::path avtoFayl;
    // What the desktop lets Zarvo do (microphone, typing), asked again every 1.5 s while the page
    // is shown, on rejalashtir's timer.
    Ruxsatlar* ruxsatlar = nullptr;
    Rejalashtiruvchi rejalashtir;
    // The update controller: whether it runs, its last successful check (wall seconds), a check now.
    std::function<bool()> yangilanishFaol;
    std::function<std::optional<double>()> oxirgiTekshiruv;
    std::function<void()> hozirTekshir;
    const Clock* soat = nullptr;
    // The settings store; a write of it that failed is shown at the top of the part while it lasts.
    Defaults* sozlamalar = nullptr;
    // The hot key's way in this session; none: nothing is said of it (an X11-only page).
    HotKeyYollari* hotKeyYollari = nullptr;

    // The names of the seams left empty.
    std::vector<std::string> bosJoylar() const;
  };

  // Throws std::invalid_argument naming the empty seams of q.
  AsosiySozlamalar(HotKeyConfig joriy, Qismlari q, QWidget* ota = nullptr);
  ~AsosiySozlamalar() override;

  void korsatiladi() override;
  void yashirildi() override;

  // The hot key shown; the main window calls it when the hot key is installed at launch.
  void hotkeyniYangila(const HotKeyConfig& c);

  // Asked to register a newly captured hot key; true when it is registered.
  std::function<bool(const HotKeyConfig&)> onSave;

  // What the part shows, for checks.
  const HotKeyConfig& joriyHotkey() const { return joriyHotkey_; }
  bool yozilyaptimi() const { return yozilyapti_; }

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  // The page's groups, each made in reading order and given to the constructor's stack.
  QLayout* hotkeyQatoriniQur();
  QLayout* mikrofonniQur();
  QLayout* kirishQatoriniQur();
  QLayout* yangilanishlarniQur();
  QWidget* ruxsatlarniQur();

  void yozishniAlmashtir();
  void yozishniBoshla();
  void yozishniToxtat();
  void hotkeyniYangila();
  void hotKeyYoliniYangila();
  void gnomeBosildi();
  bool tugmaBosildi(QKeyEvent* e);
  void qurilmalarniSora();
  void mikrofonOzgardi(int index);
  void micOgohlantirishi();
  void avtoOzgardi(bool yoqilsin);
  void yangilanishIzohiniYangila();
  void ruxsatniYangila();
  void ruxsatniKorsat(const RuxsatHolati& h);
  void axniOch();
  void yozishXatosiniKorsat();

  Qismlari q_;
  NotificationCenter::Observation yozilishKuzatuvi_;
  QLabel* yozishXatosi_ = nullptr;

  bool filtrOrnatilgan_ = false;
  bool yozilyapti_ = false;
  HotKeyConfig joriyHotkey_;
  QLabel* hotkeyBelgisi_ = nullptr;
  FonliTugma* hotkeyTugma_ = nullptr;
  QLabel* hotkeyIzoh_ = nullptr;
  QLabel* hotkeyYoli_ = nullptr;
  QLabel* hotkeyQatori_ = nullptr;
  FonliTugma* gnomeTugma_ = nullptr;
  bool gnomeIshlayapti_ = false;
  QComboBox* micPopup_ = nullptr;
  QLabel* mikOgohlantirishYozuvi_ = nullptr;
  Tugmacha* avtoSwitch_ = nullptr;
  QLabel* yangilanishIzoh_ = nullptr;
  QLabel* mikBelgi_ = nullptr;
  QLabel* mikYozuv_ = nullptr;
  QLabel* axBelgi_ = nullptr;
  FonliTugma* axTugma_ = nullptr;
  std::unique_ptr<Taymer> ruxsatTaymer_;
  AudioDevices::Inputs kirish_;  // the sound server's last answer; the list's items 1...n are its devices
  std::uint64_t qurilmaAvlod_ = 0;
  bool qurilmalarKeldi_ = false;
};

}  // namespace zarvo
