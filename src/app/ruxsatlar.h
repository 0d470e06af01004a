// Ruxsatlar: whether the desktop lets Zarvo dictate, as the windows show it. An X11 desktop has no
// per-application microphone permission and no accessibility trust, so the two questions are:
//  - microphone: the sound server answers and has a source that is not the monitor of an output
//    (AudioDevices::micState);
//  - typing: synthetic key input is possible, an X server with XTEST (Inserter::ishonchli);
// and, in a Wayland session, whether the hot key reaches Zarvo in every window (hot_key_yoli.h): while
// it does not, the words of what is missing.
// Nothing can be granted from inside the application; where the user would be sent to the system's
// settings, the windows show yordam() instead.
//
// Asking the sound server may take seconds (a hung server answers only at its time-out), so the
// answer is asked off the main thread and kept: holat() gives the last answer at once, yangila()
// asks again. The windows poll with yangila() while they are shown. Main thread only; tests give
// the windows a fake.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_devices.h"
#include "core/fon_ish.h"

namespace zarvo {

struct RuxsatHolati {
  bool mikrofon = false;
  bool yozish = false;
  bool tovushServeri = true;  // the sound server answered; when not, mikrofon is false too
  // While the hot key reaches only X windows: the banner's words and the help's paragraph for it
  // (hotKeyYetishmaydi, hotKeyYordami); both empty when it reaches every window.
  std::string hotkey;
  std::string hotkeyYordami;

  bool hammasi() const { return mikrofon && yozish && hotkey.empty(); }
  bool operator==(const RuxsatHolati&) const = default;
};

// Why the microphone is missing, as the windows say it first (the dictation section's banner, the
// help): the sound server did not answer, or it has no input. Empty while the microphone is there.
std::string mikrofonSababi(const RuxsatHolati& h);

// The short Uzbek help for what h lacks: one paragraph per missing permission, the microphone's
// opening with mikrofonSababi; empty when nothing is missing.
std::string yordam(const RuxsatHolati& h);

class Ruxsatlar {
 public:
  virtual ~Ruxsatlar() = default;

  // The last answer; none until the first one has come back. Never blocks.
  virtual std::optional<RuxsatHolati> holat() const = 0;

  // Asks afresh; tayyor, when given, runs on the main thread with the answer. While a question is
  // out no second one starts: its answer goes to every tayyor given meanwhile.
  virtual void yangila(std::function<void(const RuxsatHolati&)> tayyor = {}) = 0;
};

// The desktop's answers: the microphone question runs through fon, typing is read on the main
// thread when the microphone answer arrives (cheap once the X connection is open). Answers that
// arrive after this object is gone are dropped.
class TizimRuxsatlari final : public Ruxsatlar {
 public:
  // mikrofon: the question for the sound server (AudioDevices::micState), run through fon; yozish:
  // the typing question (Inserter::ishonchli), read on the main thread; hotkey (may be empty: the
  // hot key counts as reaching every window): the hot key's words, read on the main thread, as
  // {banner, help}. Throws std::invalid_argument naming the empty required ones.
  using HotKeySozlari = std::pair<std::string, std::string>;
  TizimRuxsatlari(FonIsh fon, std::function<AudioDevices::MicState()> mikrofon, std::function<bool()> yozish,
                  std::function<HotKeySozlari()> hotkey = {});
  ~TizimRuxsatlari() override;

  std::optional<RuxsatHolati> holat() const override;
  void yangila(std::function<void(const RuxsatHolati&)> tayyor = {}) override;

 private:
  struct Ichki;
  std::shared_ptr<Ichki> ichki_;
};

}  // namespace zarvo
