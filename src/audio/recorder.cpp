#include "audio/recorder.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "core/main_queue.h"
#include "core/prefs.h"
#include "core/vumra_log.h"

namespace zarvo {

// What the queue, the time-out and the stream's thread share with the recorder. The stream's
// block callback holds it weakly; the open holds it until it has posted its answer.
struct Recorder::Ichki {
  explicit Ichki(std::shared_ptr<MikrofonManbai> m) : manba(std::move(m)) {}

  const std::shared_ptr<MikrofonManbai> manba;
  Recorder* egasi = nullptr;  // main thread; null once the recorder is gone

  std::mutex lock;  // guards samples and buferEgasi
  std::vector<float> samples;
  std::uint64_t buferEgasi = 0;  // the open attempt whose blocks samples collects

  std::uint64_t urinish = 0;  // open attempts so far; only on the queue

  mutable std::mutex holatLock;
  bool isRecording = false;
};

// One start's answer, given once by whichever of the time-out and the open comes first. Main
// thread only.
struct Recorder::Javob {
  std::function<void(Natija)> done;
  bool berildi = false;
  std::unique_ptr<Taymer> muddat;
};

std::string Recorder::OchishXatosi::log() const {
  switch (tur_) {
    case Tur::konvertorYoq:
      return "yozish oqimi yaratilmadi (" + format_ + ")";
    case Tur::ishgaTushmadi:
      return "yozish oqimi ishga tushmadi, kod " + std::to_string(kod_) + (format_.empty() ? "" : ": " + format_);
    case Tur::serverYoq:
      return "ovoz serveriga ulanib boʻlmadi, kod " + std::to_string(kod_) + (format_.empty() ? "" : ": " + format_);
    case Tur::formatYoq:
      break;
  }
  return "kirish qurilmasi topilmadi (mikrofon ulanmagan yoki band)";
}

std::string Recorder::OchishXatosi::xabar() const {
  switch (tur_) {
    case Tur::konvertorYoq:
      return "Mikrofon formati mos emas";
    case Tur::ishgaTushmadi:
      return "Mikrofon ochilmadi (kod " + std::to_string(kod_) + ")";
    case Tur::serverYoq:
      return "Ovoz serveriga ulanib boʻlmadi";
    case Tur::formatYoq:
      break;
  }
  return "Mikrofon topilmadi";
}

std::string Recorder::Natija::matn() const {
  switch (tur) {
    case Tur::xato:
      return "xato (" + (xato ? xato->log() : std::string()) + ")";
    case Tur::ok:
      return "ok";
    case Tur::ruxsatYoq:
      return "ruxsatYoq";
    case Tur::javobYoq:
      break;
  }
  return "javobYoq";
}

Recorder::Recorder(std::shared_ptr<MikrofonManbai> manba, Rejalashtiruvchi taymer, const Defaults& sozlamalar)
    : taymer_(std::move(taymer)), sozlamalar_(sozlamalar), ichki_(std::make_shared<Ichki>(std::move(manba))), ochishQ_("com.rurizide.dictation.recorder") {
  ichki_->egasi = this;
}

Recorder::~Recorder() {
  ichki_->egasi = nullptr;
  oqim_.reset();
}

bool Recorder::isRecording() const {
  std::lock_guard l(ichki_->holatLock);
  return ichki_->isRecording;
}

void Recorder::start(std::function<void(Natija)> done) {
  // There is no permission question on this platform: a refusal can only come from the sound
  // server itself, and it arrives as the open's answer.
  auto javob = std::make_shared<Javob>();
  javob->done = std::move(done);
  std::weak_ptr<Ichki> w = ichki_;
  javob->muddat = taymer_(kOchishMuddati, false, [w, javob] {
    javob->muddat.reset();
    auto ichki = w.lock();
    if (!ichki || !ichki->egasi || javob->berildi) return;
    javob->berildi = true;
    char soniya[32];
    std::snprintf(soniya, sizeof soniya, "%.1f", kOchishMuddati);
    VumraLog::write(std::string("XATO: mikrofon ") + soniya +
                    "s ichida ochilmadi — ovoz serveri javob bermadi");
    javob->done({Natija::Tur::javobYoq, std::nullopt});
  });
  ochishQ_.async([this, javob] { och(javob); });
}

// On the queue. The recorder is alive here: its destructor drains the queue before it is gone.
namespace {

// Opens on the device, or on the system's default when that device cannot be recorded from.
OchiqOqimNatija oqimniOch(MikrofonManbai& manba, const std::optional<std::string>& qurilma, const NamunaBloki& blok) {
  auto ochildi = manba.och(qurilma, blok);
  if (!ochildi && qurilma && ochildi.error().kind.tur == OqimXatosi::Tur::qurilmaYoq) {
    VumraLog::write("mikrofon oʻrnatilmadi (kod " + std::to_string(ochildi.error().kind.kod) + ") — tizim standarti");
    ochildi = manba.och(std::nullopt, blok);
  }
  return ochildi;
}

// What the cycle is told of a stream that did not open.
Recorder::Natija ochilmadi(const Error<OqimXatosi>& x) {
  using Natija = Recorder::Natija;
  using OchishXatosi = Recorder::OchishXatosi;
  switch (x.kind.tur) {
    case OqimXatosi::Tur::ruxsatYoq:
      return {Natija::Tur::ruxsatYoq, std::nullopt};
    case OqimXatosi::Tur::qurilmaYoq:
    case OqimXatosi::Tur::formatYoq:
      return {Natija::Tur::xato, OchishXatosi::formatYoq()};
    case OqimXatosi::Tur::oqimYoq:
      return {Natija::Tur::xato, OchishXatosi::konvertorYoq(x.text)};
    case OqimXatosi::Tur::serverYoq:
      return {Natija::Tur::xato, OchishXatosi::serverYoq(x.kind.kod, x.text)};
    case OqimXatosi::Tur::ulanmadi:
      return {Natija::Tur::xato, OchishXatosi::ishgaTushmadi(x.kind.kod, x.text)};
  }
  return {Natija::Tur::xato, OchishXatosi::ishgaTushmadi(x.kind.kod, x.text)};
}

}  // namespace

void Recorder::och(const std::shared_ptr<Javob>& javob) {
  auto ichki = ichki_;
  const std::uint64_t urinish = ++ichki->urinish;
  {
    std::lock_guard l(ichki->lock);
    ichki->samples.clear();
    ichki->buferEgasi = urinish;
  }
  std::weak_ptr<Ichki> w = ichki;
  auto ochildi = oqimniOch(*ichki->manba, tanlanganQurilma(), namunaYiguvchi(w, urinish));
  std::unique_ptr<OchiqOqim> oqim;
  Natija natija{Natija::Tur::ok, std::nullopt};
  if (ochildi) oqim = std::move(ochildi).value();
  else natija = ochilmadi(ochildi.error());
  // std::function needs copyable captures: the stream travels in a shared holder.
  auto olib = std::make_shared<std::unique_ptr<OchiqOqim>>(std::move(oqim));
  postToMain([w, javob, olib, natija] {
    javob->muddat.reset();
    auto i = w.lock();
    if (!i || !i->egasi) return;  // the recorder is gone: the stream closes with this job
    i->egasi->javobBer(javob, std::move(*olib), natija);
  });
}

// Where an open attempt's blocks go: into the samples while the attempt is still the newest.
NamunaBloki Recorder::namunaYiguvchi(std::weak_ptr<Ichki> w, std::uint64_t urinish) {
  return [w = std::move(w), urinish](std::span<const float> namunalar) {
    auto i = w.lock();
    if (!i) return;
    bool birinchi = false;
    {
      std::lock_guard l(i->lock);
      // Blocks of an older attempt (a late or a lingering stream) never mix into a newer one.
      if (i->buferEgasi != urinish || namunalar.empty()) return;
      birinchi = i->samples.empty();
      i->samples.insert(i->samples.end(), namunalar.begin(), namunalar.end());
    }
    // Once a recording: when the sound server's first samples came (a microphone that opens and
    // stays mute shows here).
    if (birinchi) VumraLog::write("mikrofon: birinchi namunalar keldi (" + std::to_string(namunalar.size()) + ")");
  };
}

// The chosen microphone when it is connected; none (the system's default) otherwise.
std::optional<std::string> Recorder::tanlanganQurilma() const {
  std::optional<std::string> qurilma;
  if (auto uid = Prefs::micUID(sozlamalar_)) {
    if (ichki_->manba->qurilmaID(*uid)) {
      qurilma = *uid;
    } else {
      VumraLog::write("tanlangan mikrofon ulanmagan (uid=" + *uid + ") — tizim standarti");
    }
  }
  return qurilma;
}

// On the main thread.
void Recorder::javobBer(const std::shared_ptr<Javob>& javob, std::unique_ptr<OchiqOqim> oqim,
                        Natija natija) {
  if (javob->berildi) {
    if (!oqim) return;
    VumraLog::write("mikrofon kech ochildi — yopildi");
    auto olib = std::make_shared<std::unique_ptr<OchiqOqim>>(std::move(oqim));
    ochishQ_.async([olib] { olib->reset(); });
    return;
  }
  javob->berildi = true;
  if (natija.tur == Natija::Tur::xato) VumraLog::write("XATO: mikrofon ochilmadi — " + natija.xato->log());
  if (oqim) {
    oqim_ = std::move(oqim);
    std::lock_guard l(ichki_->holatLock);
    ichki_->isRecording = true;
  }
  javob->done(natija);
}

std::vector<float> Recorder::stop() {
  {
    std::lock_guard l(ichki_->holatLock);
    if (!ichki_->isRecording) return {};
    ichki_->isRecording = false;
  }
  oqim_.reset();
  std::lock_guard l(ichki_->lock);
  // Moved out: at the length limit a copy would be another 38 MB.
  std::vector<float> samples = std::move(ichki_->samples);
  ichki_->samples.clear();
  return samples;
}

}  // namespace zarvo
