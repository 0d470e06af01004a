#include "studio/transkripsiya_ishi.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <semaphore>
#include <thread>

#include "audio/namuna.h"
#include "core/main_queue.h"
#include "core/notifications.h"
#include "core/prefs.h"
#include "core/vumra_log.h"
#include "engine/whisper.h"
#include "studio/hujjat_ombori.h"
#include "studio/media.h"

namespace zarvo {
namespace {

constexpr const char* band = "Boshqa fayl ustida ish ketmoqda. Tugashini kuting.";
constexpr const char* bekorQilindi = "Bekor qilindi.";
constexpr const char* nutqYoq = "Faylda nutq aniqlanmadi.";
constexpr const char* saqlanmadi = "Diskka saqlab boʻlmadi. Joy yetarli boʻlmasligi mumkin.";
constexpr const char* ajratilmoqda = "Audio ajratilmoqda…";
constexpr const char* ogirilmoqda = "Matnga oʻgirilmoqda…";
// A piece's share of the bar that belongs to reading its audio; recognition has the rest.
constexpr double oqishUlushi = 0.1;
constexpr double cheksiz = std::numeric_limits<double>::infinity();

}  // namespace

TranskripsiyaIshi::Muhit& TranskripsiyaIshi::standart() {
  static Muhit m{
      [](std::vector<float> s, std::function<void(int)> p, std::function<bool()> b,
         std::function<void(std::vector<Segment>)> done, std::function<void(std::string)> fail) {
        Whisper::shared().transcribeSegments(std::move(s), std::move(p), std::move(b), std::move(done),
                                             std::move(fail));
      },
      nullptr,
      {},
      [] { return Prefs::apostrof(); },
      &Clock::system(),
  };
  return m;
}

TranskripsiyaIshi::TranskripsiyaIshi(std::filesystem::path url_) : TranskripsiyaIshi(std::move(url_), standart()) {}

TranskripsiyaIshi::TranskripsiyaIshi(std::filesystem::path url_, Muhit muhit)
    : TranskripsiyaIshi(std::move(url_), std::move(muhit), Chegaralar{}) {}

TranskripsiyaIshi::TranskripsiyaIshi(std::filesystem::path url_, Muhit muhit, Chegaralar chegaralar)
    : url(std::move(url_)), muhit_(std::move(muhit)), chegaralar_(chegaralar) {}

void TranskripsiyaIshi::boshla() {
  auto self = shared_from_this();
  if (!muhit_.band->egalla()) {
    postToMain([self] {
      if (self->onXato) self->onXato(band);
    });
    return;
  }
  std::thread([self] { self->ishla(); }).detach();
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
  auto malumot = mediaMalumot(url, bekorSoroqi());
  if (auto* x = std::get_if<MediaXato>(&malumot)) return xato(x->xabar());
  const double d = std::get<MediaMalumot>(malumot).davomiylik;
  VumraLog::write("studiya: " + url.filename().string() + ", " + std::to_string(static_cast<long long>(d)) + "s");
  const double boshlanish = muhit_.soat->monotonic();
  auto segmentlar = d <= chegaralar_.butun ? butunFayl(d) : bolaklab(d);
  if (segmentlar) tugatish(std::move(*segmentlar), d, boshlanish);
}

std::optional<std::vector<Segment>> TranskripsiyaIshi::butunFayl(double d) {
  // Read to the end of the stream: a container's duration can fall short of its audio.
  auto oqildi = namunalarniOqi(
      url, 0, cheksiz,
      [this, d](double x) { progress(d > 0 ? oqishUlushi * x : 0, ajratilmoqda); }, bekorSoroqi());
  if (auto* x = std::get_if<MediaXato>(&oqildi)) {
    xato(x->xabar());
    return std::nullopt;
  }
  auto& samples = std::get<std::vector<float>>(oqildi);
  kuchaytirJoyida(samples);
  return whisperGaBer(std::move(samples), 0, d, d, 0);
}

std::optional<std::vector<Segment>> TranskripsiyaIshi::bolaklab(double d) {
  double s = 0;
  std::vector<Segment> hammasi;
  for (;;) {
    if (bekormi()) {
      xato(bekorQilindi);
      return std::nullopt;
    }
    const double e = std::min(d, s + chegaralar_.bolak + chegaralar_.oyna);
    const bool oxirgi = e >= d;
    auto oqildi = namunalarniOqi(
        url, s, oxirgi ? cheksiz : e,
        [this, s, e, d](double x) { progress(d > 0 ? s / d + oqishUlushi * x * (e - s) / d : 0, ajratilmoqda); },
        bekorSoroqi());
    if (auto* x = std::get_if<MediaXato>(&oqildi)) {
      // The audio ended before the measured duration did: what was recognised so far is the file.
      if (s > 0 && x->tur == MediaXato::Tur::bosh) return hammasi;
      xato(x->xabar());
      return std::nullopt;
    }
    auto& samples = std::get<std::vector<float>>(oqildi);
    const long soni = static_cast<long>(samples.size());
    const long kesish =
        oxirgi ? soni
               : jimlikNuqtasi(samples, std::max(soni - static_cast<long>(namunaTezligi * chegaralar_.oyna), 0L), soni);
    samples.resize(static_cast<std::size_t>(kesish));
    kuchaytirJoyida(samples);
    auto segmentlar = whisperGaBer(std::move(samples), s, e, d, s);
    if (!segmentlar) return std::nullopt;
    s += static_cast<double>(kesish) / namunaTezligi;
    hammasi.insert(hammasi.end(), segmentlar->begin(), segmentlar->end());
    if (oxirgi) return hammasi;
  }
}

std::optional<std::vector<Segment>> TranskripsiyaIshi::whisperGaBer(std::vector<float> samples, double boshi,
                                                                    double oxiri, double umumiy, double siljish) {
  std::binary_semaphore tayyor(0);
  std::vector<Segment> segmentlar;
  std::optional<std::string> xatoMatni;
  auto w = weak_from_this();
  muhit_.tani(
      std::move(samples),
      [w, boshi, oxiri, umumiy](int foiz) {
        auto self = w.lock();
        if (!self) return;
        const double qism = (oxiri - boshi) / umumiy;
        self->progress(umumiy > 0 ? boshi / umumiy + oqishUlushi * qism + (1 - oqishUlushi) * (foiz / 100.0) * qism : 0,
                       ogirilmoqda);
      },
      bekorSoroqi(),
      [&](std::vector<Segment> v) {
        segmentlar = std::move(v);
        tayyor.release();
      },
      [&](std::string matn) {
        xatoMatni = std::move(matn);
        tayyor.release();
      });
  tayyor.acquire();
  if (xatoMatni) {
    xato(*xatoMatni == "bekor" ? std::string(bekorQilindi) : *xatoMatni);
    return std::nullopt;
  }
  if (siljish != 0) {
    for (Segment& s : segmentlar) {
      s.t0 += siljish;
      s.t1 += siljish;
    }
  }
  return segmentlar;
}

void TranskripsiyaIshi::tugatish(std::vector<Segment> segmentlar, double d, double boshlanish) {
  const double ishlov = muhit_.soat->monotonic() - boshlanish;
  if (segmentlar.empty()) {
    if (muhit_.statistika) muhit_.statistika(d, ishlov, "xato:nutq_yoq");
    return xato(nutqYoq);
  }
  if (muhit_.statistika) muhit_.statistika(d, ishlov, "ok");
  const Apostrof apostrof = muhit_.apostrof ? muhit_.apostrof() : Apostrof::standart;
  auto saqlandi = HujjatOmbori::saqla(url, d, segmentlar, apostrof);
  if (auto* x = std::get_if<OmborXatosi>(&saqlandi)) {
    VumraLog::write("studiya: hujjat saqlanmadi: " + x->xabar);
    return xato(saqlanmadi);
  }
  tugat();
  postToMain([self = shared_from_this(), h = std::get<Hujjat>(std::move(saqlandi))] {
    if (self->onTayyor) self->onTayyor(h);
  });
}

void TranskripsiyaIshi::progress(double fraction, const char* matn) {
  const double qiymat = std::max(fraction, oxirgiProgress_.load());
  oxirgiProgress_ = qiymat;
  postToMain([self = shared_from_this(), qiymat, matn = std::string(matn)] {
    if (self->onProgress) self->onProgress(qiymat, matn);
  });
}

void TranskripsiyaIshi::xato(std::string matn) {
  tugat();
  postToMain([self = shared_from_this(), matn = std::move(matn)] {
    if (self->onXato) self->onXato(matn);
  });
}

void TranskripsiyaIshi::tugat() {
  muhit_.band->bosat();
  postToMain([] { NotificationCenter::shared().post(studiyaIshTugadi); });
}

}  // namespace zarvo
