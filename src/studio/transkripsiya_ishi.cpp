#include "studio/transkripsiya_ishi.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "audio/namuna.h"
#include "core/bos_joylar.h"
#include "core/main_queue.h"
#include "core/notifications.h"
#include "core/vumra_log.h"
#include "studio/hujjat_ombori.h"
#include "studio/media.h"

namespace zarvo {
namespace {

constexpr const char* band = "Boshqa fayl ustida ish ketmoqda. Tugashini kuting.";
constexpr const char* nutqYoq = "Faylda nutq aniqlanmadi.";
constexpr const char* saqlanmadi = "Diskka saqlab boʻlmadi. Joy yetarli boʻlmasligi mumkin.";
constexpr const char* ajratilmoqda = "Audio ajratilmoqda…";
constexpr const char* ogirilmoqda = "Matnga oʻgirilmoqda…";
// A piece's share of the bar that belongs to reading its audio; recognition has the rest.
constexpr double kOqishUlushi = 0.1;

Error<IshXatosi> ishXatosi(const Error<MediaXato>& x) {
  return {x.kind == MediaXato::bekorQilindi ? IshXatosi::bekorQilindi : IshXatosi::media, x.text};
}

Error<IshXatosi> faylOzgardi(const std::filesystem::path& fayl) {
  VumraLog::write("studiya: fayl ish davomida oʻzgardi yoki oʻchirildi: " + fayl.filename().string());
  return ishXatosi(mediaXatosi(MediaXato::ozgardi));
}

}  // namespace

std::vector<std::string> TranskripsiyaIshi::Qismlari::bosJoylar() const {
  return bosJoylariniTop(*this, joy("tani", tani), joy("band", band), joy("statistika", statistika),
                         joy("apostrof", apostrof), joy("soat", soat), joy("ishchilar", ishchilar),
                         joy("ombor", ombor));
}

TranskripsiyaIshi::TranskripsiyaIshi(std::filesystem::path fayl_, Qismlari muhit)
    : TranskripsiyaIshi(std::move(fayl_), std::move(muhit), Chegaralar{}) {}

TranskripsiyaIshi::TranskripsiyaIshi(std::filesystem::path fayl_, Qismlari muhit, Chegaralar chegaralar)
    : fayl(std::move(fayl_)), q_(toliq("TranskripsiyaIshi::Qismlari", std::move(muhit))), chegaralar_(chegaralar) {}

void TranskripsiyaIshi::boshla() {
  auto self = shared_from_this();
  if (!q_.band->egalla()) {
    postToMain([self] {
      if (self->onXato) self->onXato({IshXatosi::band, band});
    });
    return;
  }
  const bool boshlandi = q_.ishchilar->run([self] { self->ishla(); },
                                               [w = weak_from_this()] {
                                                 if (auto s = w.lock()) s->bekorQil();
                                               });
  // The workers are stopping: the application quits.
  if (!boshlandi) xato(IshXatosi::bekorQilindi, kBekorQilindiMatni);
}

void TranskripsiyaIshi::bekorQil() { bekor_ = true; }

std::function<bool()> TranskripsiyaIshi::bekorSoroqi() const {
  return [w = weak_from_this()] {
    auto self = w.lock();
    return !self || self->bekormi();
  };
}

void TranskripsiyaIshi::ishla() {
  oxirgiProgress_ = 0;
  Result<Hujjat, IshXatosi> hujjat = Error<IshXatosi>{IshXatosi::media, {}};
  // An exception here (memory running out on a hostile file) would end the whole process from
  // this worker thread: it ends the job with the damaged-file error instead.
  try {
    hujjat = hujjatYasa();
  } catch (const std::exception& e) {
    VumraLog::write("studiya: ish istisno bilan toʻxtadi (" + std::string(e.what()) + "): " + fayl.filename().string());
    hujjat = ishXatosi(mediaXatosi(MediaXato::oqishXatosi));
  }
  if (!hujjat) return xato(hujjat.error().kind, hujjat.error().text);
  tugat();
  postToMain([self = shared_from_this(), h = std::move(hujjat).value()] {
    if (self->onTayyor) self->onTayyor(h);
  });
}

Result<Hujjat, IshXatosi> TranskripsiyaIshi::hujjatYasa() {
  // The file as it was measured. Another program may cut it short, rewrite, replace or delete it
  // while the job runs; what the reads then give is not the file measured, so the job ends
  // without a document instead of saving part of it as the whole.
  const std::optional<FaylIzi> iz = faylIzi(fayl);
  auto malumot = mediaMalumot(fayl, bekorSoroqi());
  if (!malumot) return ishXatosi(malumot.error());
  if (faylIzi(fayl) != iz) return faylOzgardi(fayl);
  const double d = malumot->davomiylik;
  VumraLog::write("studiya: " + fayl.filename().string() + ", " + std::to_string(static_cast<long long>(d)) + "s");
  const double boshlanish = q_.soat->monotonic();
  auto segmentlar = bolaklab(d, iz);
  if (!segmentlar) return segmentlar.error();
  return tugatish(std::move(segmentlar).value(), d, boshlanish);
}

TranskripsiyaIshi::Bolaklar TranskripsiyaIshi::bolaklab(double d, const std::optional<FaylIzi>& iz) {
  // A file measured within `butun` is read whole: its span is its duration plus the window, which
  // also takes the audio of a container whose duration falls short. Every later read (audio past
  // that span, or a longer file) is a chunk, so memory never follows what the header claims.
  double s = 0;
  double uzunlik = d <= chegaralar_.butun ? d : chegaralar_.bolak;
  std::vector<Segment> hammasi;
  for (;;) {
    if (bekormi()) return Error<IshXatosi>{IshXatosi::bekorQilindi, kBekorQilindiMatni};
    const double e = s + uzunlik + chegaralar_.oyna;
    const double umumiy = std::max(d, e);
    auto oqildi = namunalarniOqi(
        fayl, s, e,
        [this, s, e, umumiy](double x) { progress(s / umumiy + kOqishUlushi * x * (e - s) / umumiy, ajratilmoqda); },
        bekorSoroqi());
    if (!oqildi && oqildi.error().kind == MediaXato::bekorQilindi) return ishXatosi(oqildi.error());
    if (faylIzi(fayl) != iz) return faylOzgardi(fayl);
    if (!oqildi) {
      // The audio ended where the previous chunk was cut: what was recognised so far is the file.
      if (s > 0 && oqildi.error().kind == MediaXato::bosh) return hammasi;
      return ishXatosi(oqildi.error());
    }
    auto& samples = *oqildi;
    const long soni = static_cast<long>(samples.size());
    // Half a second short of the span: the audio ended inside it.
    const bool oxirgi = static_cast<double>(soni) < (e - s - 0.5) * namunaTezligi;
    const long kesish =
        oxirgi ? soni
               : jimlikNuqtasi(samples, std::max(soni - static_cast<long>(namunaTezligi * chegaralar_.oyna), 0L), soni);
    samples.resize(static_cast<std::size_t>(kesish));
    kuchaytirJoyida(samples);
    // The last piece ends the bar at 1.0 whatever the measured duration said.
    const double oxiri = oxirgi ? std::max(d, s + static_cast<double>(soni) / namunaTezligi) : e;
    auto segmentlar = whisperGaBer(std::move(samples), s, oxiri, oxirgi ? oxiri : umumiy, s);
    if (!segmentlar) return segmentlar;
    hammasi.insert(hammasi.end(), segmentlar->begin(), segmentlar->end());
    if (oxirgi) return hammasi;
    s += static_cast<double>(kesish) / namunaTezligi;
    uzunlik = chegaralar_.bolak;
  }
}

TranskripsiyaIshi::Bolaklar TranskripsiyaIshi::whisperGaBer(std::vector<float> samples, double boshi, double oxiri,
                                                            double umumiy, double siljish) {
  auto w = weak_from_this();
  Segmentlar javob = q_.tani(
      std::move(samples),
      [w, boshi, oxiri, umumiy](int foiz) {
        auto self = w.lock();
        // The engine may go on for a moment after a cancel has ended the wait.
        if (!self || self->bekormi()) return;
        const double qism = (oxiri - boshi) / umumiy;
        self->progress(umumiy > 0 ? boshi / umumiy + kOqishUlushi * qism + (1 - kOqishUlushi) * (foiz / 100.0) * qism : 0,
                       ogirilmoqda);
      },
      bekorSoroqi());
  if (!javob.ok() && javob.error().kind == TanishXatosi::bekorQilindi)
    return Error<IshXatosi>{IshXatosi::bekorQilindi, kBekorQilindiMatni};
  if (!javob.ok()) return Error<IshXatosi>{IshXatosi::tanish, javob.error().text};
  std::vector<Segment> segmentlar = std::move(javob).value();
  if (siljish != 0) {
    for (Segment& s : segmentlar) {
      s.t0 += siljish;
      s.t1 += siljish;
    }
  }
  return segmentlar;
}

Result<Hujjat, IshXatosi> TranskripsiyaIshi::tugatish(std::vector<Segment> segmentlar, double d,
                                                      double boshlanish) {
  const double ishlov = q_.soat->monotonic() - boshlanish;
  if (segmentlar.empty()) {
    q_.statistika(d, ishlov, "xato:nutq_yoq");
    return Error<IshXatosi>{IshXatosi::nutqYoq, nutqYoq};
  }
  q_.statistika(d, ishlov, "ok");
  auto saqlandi = q_.ombor->saqla(fayl, d, segmentlar, q_.apostrof());
  if (!saqlandi) {
    VumraLog::write("studiya: hujjat saqlanmadi: " + saqlandi.error().text);
    return Error<IshXatosi>{IshXatosi::saqlanmadi, saqlanmadi};
  }
  return std::move(saqlandi).value();
}

void TranskripsiyaIshi::progress(double fraction, const char* matn) {
  const double qiymat = std::max(std::min(fraction, 1.0), oxirgiProgress_.load());
  oxirgiProgress_ = qiymat;
  postToMain([self = shared_from_this(), qiymat, matn = std::string(matn)] {
    if (self->onProgress) self->onProgress(qiymat, matn);
  });
}

void TranskripsiyaIshi::xato(IshXatosi tur, std::string matn) {
  tugat();
  postToMain([self = shared_from_this(), x = Error<IshXatosi>{tur, std::move(matn)}] {
    if (self->onXato) self->onXato(x);
  });
}

void TranskripsiyaIshi::tugat() {
  q_.band->bosat();
  postToMain([] { NotificationCenter::shared().post(studiyaIshTugadi); });
}

}  // namespace zarvo
