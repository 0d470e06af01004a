// The dictation cycle's making and its recording: toggle with its repeat filter and opening guard,
// the start with its refusals, the microphone's answer, the recording limit, the stop with its
// silence test and the hand-over to the speech engine.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/diktovka_davri.h"
#include "app/diktovka_tarixi.h"
#include "app/hot_key_config.h"
#include "app/saqlanmagan_ovoz.h"
#include "audio/namuna.h"
#include "core/bos_joylar.h"
#include "core/main_queue.h"
#include "core/vumra_log.h"
#include "engine/bandlik.h"
#include "studio/transkripsiya_ishi.h"

namespace zarvo {
namespace {

// The format must consume exactly one double. Output beyond 159 characters is cut off, since
// snprintf stays within the buffer.
std::string fmt(const char* format, double a) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, a);
  return buf;
}

// The shortest text that reads back as the same float, with ".0" on whole numbers ("0.0",
// "0.00042").
std::string floatMatni(float f) {
  std::string s;
  // Nine significant digits are enough to bring back any finite float, so the loop ends with an
  // exact text. For 0.1f it stops at the first pass with "0.1".
  for (int p = 1; p <= 9; ++p) {
    std::ostringstream k;
    k.precision(p);
    k << f;
    s = k.str();
    if (std::strtof(s.c_str(), nullptr) == f) break;
  }
  // An exponent form such as "1e-05" already reads as a float and stays as it is; infinities and
  // NaN get no suffix either.
  if (std::isfinite(f) && s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

// The parts are checked before anything uses them, and q_ is initialised before overlay_, which
// dereferences a pointer held in it.
DiktovkaDavri::DiktovkaDavri(DiktovkaQismlari qismlar)
    : q_(toliq("DiktovkaQismlari", std::move(qismlar))), overlay_(*q_.overlay) {
  // A finished studio job restarts the idle countdown of the speech model.
  studiyaKuzatuvi_ = NotificationCenter::shared().observe(studiyaIshTugadi, [this, w = tirik_.watch()] {
    if (auto* d = w ? this : nullptr) d->boshTushirishniRejala();
  });
}

DiktovkaDavri::~DiktovkaDavri() = default;

DiktovkaBand& DiktovkaDavri::band() const { return q_.band->diktovka; }

bool DiktovkaDavri::studiyaIshlayapti() const { return q_.band->studiya.ishlayapti(); }

void DiktovkaDavri::tarixgaQosh(DiktovkaYozuvi yozuv, std::function<void(const DiktovkaTarixi::Natija&)> tugadi) {
  // The task makes two hops: the write on the store's thread, then the outcome on the main thread.
  // The first hop only carries this along and does not dereference it, so the cycle may be
  // destroyed while the write runs.
  q_.tarix->fondaBajar([this, w = tirik_.watch(), yozuv = std::move(yozuv),
                          tugadi = std::move(tugadi)](DiktovkaTarixi& tarix) mutable {
    // The entry is written before it is moved into the main-thread callback, where the window's
    // list needs it.
    auto natija = tarix.qoshish(yozuv);
    postToMain([this, w, yozuv = std::move(yozuv), tugadi = std::move(tugadi), natija = std::move(natija)] {
      auto* d = w ? this : nullptr;
      // With the cycle gone, tugadi is dropped too, so a caller can't count on it for work that
      // must happen.
      if (!d) return;
      DiktovkaDavri& a = *d;
      if (natija) {
        a.q_.oyna.tarixgaQoshildi(yozuv);
      } else {
        VumraLog::write("tarixga yozib boʻlmadi: " + natija.error().text);
        a.q_.oyna.tarixYozilmadi();
      }
      tugadi(natija);
    });
  });
}

// Two filters run before the microphone's own state decides between stop, start and showing the
// model download. A running recording can therefore be stopped even when the model is not ready.
void DiktovkaDavri::toggle() {
  const double t = hozir();
  if (oxirgiToggle_) {
    const double d = t - *oxirgiToggle_;
    if (d < kTakrorFiltri) {
      VumraLog::write(fmt("toggle oʻtkazib yuborildi (takroriy, %.3fs)", d));
      return;
    }
  }
  // A press dropped as a repeat does not move this time: with presses at 0, 0.3 and 0.5 s, the
  // second is ignored and the third passes, being 0.5 s after the first. A press dropped by the
  // opening guard below does move it.
  oxirgiToggle_ = t;
  if (boshlanyapti_) {
    // While the microphone's answer is awaited, a press 4 s after the start is ignored; one after
    // 12 s clears the flag and carries on as a normal press.
    if (t - boshlashVaqti_ < kOchishQoriqchisi) {
      VumraLog::write("toggle oʻtkazib yuborildi (mikrofon hali ochilyapti)");
      return;
    }
    VumraLog::write("mikrofon ochish javobi kelmadi — bayroq ochildi, qayta urinilyapti");
    boshlanyapti_ = false;
  }
  const bool yozyapti = q_.mikrofon->isRecording();
  VumraLog::write(std::string("toggle fired, isRecording=") + (yozyapti ? "true" : "false"));
  if (yozyapti) {
    yozishniToxtat();
  } else if (q_.modelTayyormi()) {
    yozishniBoshla();
  } else {
    q_.modelYuklashKorsat();
  }
}

// Both refusals come before any state changes, so a refused start leaves the busy state and the
// opening flag untouched.
void DiktovkaDavri::yozishniBoshla() {
  if (studiyaIshlayapti()) {
    overlay_.vaqtincha("Fayl ustida ish ketmoqda — kuting", 2);
    return;
  }
  if (q_.bloklanganmi()) {
    VumraLog::write("yozish boshlanmadi: majburiy yangilanish muhlati tugagan");
    overlay_.vaqtincha("Yangilanish majburiy — oynada batafsil", 4);
    q_.oyna.korsatYozish();
    return;
  }
  // The flag, the busy state and the start time are set before start(), so that an answer arriving
  // at once is not overwritten by them.
  boshlanyapti_ = true;
  band().setMikrofon(true);
  boshlashVaqti_ = hozir();
  const Liveness::Watch w = tirik_.watch();
  q_.mikrofon->start([this, w](Recorder::Natija natija) {
    if (auto* d = w ? this : nullptr) d->mikrofonJavobi(natija);
  });
}

void DiktovkaDavri::mikrofonJavobi(const Recorder::Natija& natija) {
  boshlanyapti_ = false;
  // Taken from the recorder and not from the answer's kind, so a failed opening releases the busy
  // state.
  band().setMikrofon(q_.mikrofon->isRecording());
  VumraLog::write("record start: " + natija.matn());
  switch (natija.tur) {
    case Recorder::Natija::Tur::ok: {
      // The too-short test counts from the microphone's answer, not from the key press, so a slow
      // opening does not lengthen the recording.
      yozishBoshlandi_ = hozir();
      if (!q_.oyna.faolOynaBor()) {
        overlay_.asosiy = "Yozilmoqda… (yana " + HotKeyStore::load(*q_.sozlamalar, q_.standartHotKey).displayString() + ")";
        overlay_.show(*overlay_.asosiy, true);
      }
      const Liveness::Watch w = tirik_.watch();
      // Reaching the limit goes through the ordinary stop, so the 600 s recorded are still
      // recognised.
      maxYozishTimer_ = q_.taymer(kYozishChegarasi, false, [this, w] {
        auto* d = w ? this : nullptr;
        if (!d || !d->q_.mikrofon->isRecording()) return;
        VumraLog::write("yozish chegarasi (600s) — oʻzi toʻxtatildi");
        d->yozishniToxtat();
      });
      break;
    }
    case Recorder::Natija::Tur::ruxsatYoq:
      overlay_.vaqtincha("Mikrofonga ruxsat yoʻq", 1.5);
      break;
    case Recorder::Natija::Tur::javobYoq:
      overlay_.vaqtincha("⚠️ Mikrofon javob bermayapti — qayta urining", 4);
      break;
    case Recorder::Natija::Tur::xato:
      overlay_.vaqtincha("⚠️ " + (natija.xato ? natija.xato->xabar() : std::string()), 3);
      break;
  }
  q_.oyna.diktovkaHolati(q_.mikrofon->isRecording());
}

// Ends the recording and either rejects it as silent or hands it to the engine. The outcome
// arrives later through exactly one of the two callbacks.
void DiktovkaDavri::yozishniToxtat() {
  // Dropped first, so this recording's limit can't cut off the next one.
  maxYozishTimer_.reset();
  std::vector<float> samples = q_.mikrofon->stop();
  band().setMikrofon(false);
  overlay_.asosiy.reset();
  q_.oyna.diktovkaHolati(q_.mikrofon->isRecording());

  const std::size_t n = samples.size();
  const double dur = double(n) / namunaTezligi;
  const float peak = tepalik(samples);
  double sum = 0;
  for (float v : samples) sum += double(v) * double(v);
  // An empty recording gets 0 instead of a division by zero. The rms is only logged; the peak
  // decides about silence.
  const double rms = n ? std::sqrt(sum / double(n)) : 0.0;
  char line[200];
  std::snprintf(line, sizeof line, "stopped, samples=%zu (%.1fs) peak=%.5f rms=%.5f", n, dur, double(peak), rms);
  VumraLog::write(line);

  // Elapsed time only picks the message for a silent recording: a peak of 0.0003 after 0.6 s asks
  // for longer speech, after 5 s it reports a silent microphone. A short recording with sound
  // still goes to the engine.
  if (peak < kJimlikChegarasi) {
    const double e = hozir() - yozishBoshlandi_;
    if (e < kJudaQisqa) {
      VumraLog::write(fmt("juda qisqa yozuv (%.2fs) — transkripsiya oʻtkazib yuborildi", e));
      overlay_.vaqtincha("Juda qisqa — kamida 1 soniya gapiring", 2.5);
    } else {
      VumraLog::write("XATO: mikrofondan ovoz kelmadi (peak=" + floatMatni(peak) +
                      ") — transkripsiya oʻtkazib yuborildi");
      overlay_.vaqtincha("⚠️ Mikrofondan ovoz kelmadi", 5);
    }
    boshTushirishniRejala();
    return;
  }

  const int belgi = overlay_.show("Matnga oʻgirilmoqda…", false);
  // Raises the count that both callbacks lower; a path that skipped the lowering would leave
  // dictation busy for good.
  band().transkripsiyaBoshlandi();
  // The recording as recorded stays for the kept audio; the engine gets the one normalised copy.
  auto yozuv = std::make_shared<std::vector<float>>(std::move(samples));
  // Shared with the cycle so that chiqishdaSaqla can keep the recording if the application quits
  // before the engine answers.
  oqilayotgan_ = yozuv;
  std::vector<float> normal = kuchaytir(*yozuv);
  const double t0 = hozir();
  const Liveness::Watch w = tirik_.watch();
  // The callbacks use the busy state, the statistics and the clock before checking w, so these are
  // captured on their own instead of through this. The busy state and the clock must outlive the
  // cycle.
  DiktovkaBand* b = &band();
  auto statistika = q_.statistika;
  const Clock* soat = q_.soat;
  q_.dvigatel->transcribe(
      std::move(normal),
      [this, w, b, yozuv, dur, t0, belgi, statistika, soat](std::string text) {
        statistika(dur, soat->monotonic() - t0, "ok");
        b->transkripsiyaTugadi();
        if (auto* d = w ? this : nullptr) {
          // Released before finishing, so a recording already answered is no longer a candidate
          // for saving at quit; the callback's own pointer keeps the samples alive.
          d->oqilayotgan_.reset();
          d->transkripsiyaniYakunla(text, *yozuv, belgi);
        }
      },
      [this, w, b, yozuv, dur, t0, statistika, soat](std::string xato) {
        b->transkripsiyaTugadi();
        statistika(dur, soat->monotonic() - t0, "xato:transkripsiya");
        VumraLog::write("transcription XATO: " + xato);
        if (auto* d = w ? this : nullptr) {
          d->oqilayotgan_.reset();
          // The samples are moved out, which is why the cycle's shared pointer to the same vector
          // is reset first.
          d->ovozniSaqla(std::move(*yozuv), xato);
          d->boshTushirishniRejala();
        }
      });
}

void DiktovkaDavri::chiqishdaSaqla() {
  std::shared_ptr<const std::vector<float>> yozuv = oqilayotgan_;
  const char* qaysi = "matnga oʻgirilayotgan yozuv";
  if (q_.mikrofon->isRecording()) {
    maxYozishTimer_.reset();
    yozuv = std::make_shared<const std::vector<float>>(q_.mikrofon->stop());
    band().setMikrofon(false);
    qaysi = "yozuv";
  }
  if (!yozuv || tepalik(*yozuv) < kJimlikChegarasi) return;
  // The wall clock is used here, unlike for the intervals, because a monotonic time means nothing
  // to a later run.
  const auto fayl = SaqlanmaganOvoz::saqla(*yozuv, q_.saqlanmaganPapka, q_.soat->wall());
  if (fayl)
    VumraLog::write(std::string("chiqishda ") + qaysi + " saqlandi: " + fayl->filename().string() + " (" +
                    std::to_string(yozuv->size()) + " namuna)");
  else
    VumraLog::write(std::string("XATO: chiqishda ") + qaysi + "ni saqlab boʻlmadi: " + fayl.error().text);
}

}  // namespace zarvo
