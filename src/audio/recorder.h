// Recorder: the microphone, as 16 kHz mono 32-bit float samples for one dictation at a time.
//
// start(done) opens the chosen input device (Prefs::micUID of the settings it was given, read at every open; the default input
// when none is chosen or the chosen one is missing; never the monitor of an output) on the queue "com.rurizide.dictation.recorder"
// and answers done exactly once, on the main thread: ok (recording runs), ruxsatYoq (the sound
// server refused access), javobYoq (no answer within kOchishMuddati seconds) or xato. A device that
// opens after its time-out is closed at once on that queue and never gives samples to a newer
// attempt. stop() ends the recording and returns its samples; when nothing records it returns an
// empty array. start, stop and isRecording are called on the main thread; start only while no
// recording runs and no earlier start waits for its answer. The first samples of a recording are
// logged ("mikrofon: birinchi namunalar keldi (<count>)"), as is a device lost mid-recording; stop
// still returns what was captured.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/defaults.h"

#include "audio/mikrofon_manbai.h"
#include "core/serial_queue.h"
#include "core/taymer.h"

namespace zarvo {

class Recorder final {
 public:
  static constexpr double kOchishMuddati = 3.0;

  // Why an open failed: log() for the program log, xabar() for the user.
  class OchishXatosi {
   public:
    // formatYoq: the sound server has no input device (only monitors of outputs, or nothing);
    // serverYoq: there is no sound server to connect to.
    enum class Tur { konvertorYoq, ishgaTushmadi, formatYoq, serverYoq };
    static OchishXatosi konvertorYoq(std::string format) { return {Tur::konvertorYoq, std::move(format), 0}; }
    // sabab: the sound server's own words for kod ("" when it has none).
    static OchishXatosi ishgaTushmadi(int kod, std::string sabab) { return {Tur::ishgaTushmadi, std::move(sabab), kod}; }
    static OchishXatosi formatYoq() { return {Tur::formatYoq, {}, 0}; }
    static OchishXatosi serverYoq(int kod, std::string sabab) { return {Tur::serverYoq, std::move(sabab), kod}; }

    Tur tur() const { return tur_; }
    // konvertorYoq: the format; ishgaTushmadi, serverYoq: the sound server's reason.
    const std::string& format() const { return format_; }
    int kod() const { return kod_; }
    std::string log() const;
    std::string xabar() const;
    bool operator==(const OchishXatosi&) const = default;

   private:
    OchishXatosi(Tur tur, std::string format, int kod) : tur_(tur), format_(std::move(format)), kod_(kod) {}
    Tur tur_;
    std::string format_;
    int kod_;
  };

  // The one answer to a start.
  struct Natija {
    enum class Tur { xato, ok, ruxsatYoq, javobYoq };
    Tur tur;
    std::optional<OchishXatosi> xato;  // set exactly for Tur::xato

    // "xato (<log>)", "ok", "ruxsatYoq", "javobYoq": the form used in log lines.
    std::string matn() const;
    bool operator==(const Natija&) const = default;
  };

  // manba: where streams come from (pulseMikrofon() for the sound server); taymer: the main
  // loop's timers, for the open's time-out; sozlamalar: the settings, which outlive the recorder.
  Recorder(std::shared_ptr<MikrofonManbai> manba, Rejalashtiruvchi taymer, const Defaults& sozlamalar);
  // Stops a running recording. Waits for an open still in progress (bounded by the server's limit).
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void start(std::function<void(Natija)> done);
  std::vector<float> stop();
  bool isRecording() const;

 private:
  struct Ichki;
  struct Javob;

  void och(const std::shared_ptr<Javob>& javob);
  static NamunaBloki namunaYiguvchi(std::weak_ptr<Ichki> w, std::uint64_t urinish);
  std::optional<std::string> tanlanganQurilma() const;
  void javobBer(const std::shared_ptr<Javob>& javob, std::unique_ptr<OchiqOqim> oqim, Natija natija);

  Rejalashtiruvchi taymer_;
  const Defaults& sozlamalar_;
  std::shared_ptr<Ichki> ichki_;
  std::unique_ptr<OchiqOqim> oqim_;  // the running recording's stream; main thread only
  SerialQueue ochishQ_;              // last, so it is drained before the rest goes
};

}  // namespace zarvo
