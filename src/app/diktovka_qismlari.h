// The parts the dictation cycle (DiktovkaDavri) works with, as small seams: the microphone, the
// speech engine, the inserter, timers, the overlay, the history, and the services of the main
// window, model download and updater that live in higher layers. The entry (src/main/) fills every
// one with the real parts; tests give fakes. DiktovkaDavri refuses a set with an empty seam
// (bosJoylar()), so a wiring fault shows at start-up instead of a silent fallback.
//
// Every callback is called on the main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hot_key_config.h"
#include "app/inserter.h"
#include "app/overlay.h"
#include "audio/recorder.h"
#include "core/clock.h"
#include "core/fon_ish.h"
#include "core/taymer.h"

namespace zarvo {

class Bandlik;
class DiktovkaBand;
class DiktovkaTarixi;
struct DiktovkaYozuvi;

// The microphone as the cycle uses it (Recorder's contract).
class Mikrofon {
 public:
  virtual ~Mikrofon() = default;
  virtual void start(std::function<void(Recorder::Natija)> done) = 0;
  virtual std::vector<float> stop() = 0;
  virtual bool isRecording() const = 0;
};

// The speech engine as the cycle uses it (Whisper's contract): exactly one of done and fail, later,
// on the main thread.
class NutqDvigateli {
 public:
  virtual ~NutqDvigateli() = default;
  virtual void transcribe(std::vector<float> samples, std::function<void(std::string)> done,
                          std::function<void(std::string)> fail) = 0;
  virtual void unload() = 0;
};

// What the dictation needs of the main window.
struct OynaXizmatlari {
  std::function<void()> korsatYozish;  // show on the dictation section
  std::function<void(bool yozilyapti)> diktovkaHolati;
  // An entry the dictation has just added to the history: the section's list shows it first.
  std::function<void(const DiktovkaYozuvi&)> tarixgaQoshildi;
  // The history refused an entry's write: the section tells it (DiktovkaTarixi::yozishXatosi).
  std::function<void()> tarixYozilmadi;
  // The application is active and one of its titled windows is visible.
  std::function<bool()> faolOynaBor;

  // The names of the seams left empty.
  std::vector<std::string> bosJoylar() const;
};

struct DiktovkaQismlari {
  std::unique_ptr<Mikrofon> mikrofon;
  std::shared_ptr<NutqDvigateli> dvigatel;
  Rejalashtiruvchi taymer;
  FonIsh fon;
  Overlay* overlay = nullptr;
  const Clock* soat = nullptr;
  Defaults* sozlamalar = nullptr;  // the stored hot key's text, apostrophe and diagnostic mode
  HotKeyConfig standartHotKey;     // the hot key when none is stored (HotKeyConfig::standart)
  Bandlik* band = nullptr;  // writes its dictation holder, reads the studio's
  DiktovkaTarixi* tarix = nullptr;
  std::filesystem::path saqlanmaganPapka;  // kept audio

  std::function<bool()> modelTayyormi;                 // ModelStore::isReady
  // Inserter::insert: false when it cannot start; the callback then tells how a started insertion
  // ended.
  std::function<bool(const std::string&, std::function<void(Inserter::Oqibat)>)> insert;
  std::function<void(const std::string&)> clipboardgaYoz;  // plain text, replacing the clipboard
  // One statistics record of a dictation: tur "stt", the recording's and the processing's seconds.
  std::function<void(double ovoz_s, double ishlov_s, const std::string& natija)> statistika;

  OynaXizmatlari oyna;
  // The speech-model download window: show it.
  std::function<void()> modelYuklashKorsat;
  // Whether a mandatory update's deadline has passed.
  std::function<bool()> bloklanganmi;

  // The names of the seams left empty; none in a usable set.
  std::vector<std::string> bosJoylar() const;
};

class Whisper;

// Real microphone and engine adapters over a Recorder on the given source, timers and settings, and
// over a Whisper engine; the settings and the engine must outlive the adapter.
std::unique_ptr<Mikrofon> recorderMikrofon(std::shared_ptr<MikrofonManbai> manba, Rejalashtiruvchi taymer,
                                          const Defaults& sozlamalar);
std::shared_ptr<NutqDvigateli> whisperDvigateli(Whisper& whisper);

}  // namespace zarvo
