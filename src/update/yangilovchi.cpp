/*
 * Runs the application's updates: it schedules feed and policy checks, keeps a mandatory demand in
 * the settings, shows its banner and installs a downloaded update at a quiet moment. boshla
 * creates the updater and the timers, which lead to kerakBolsaTekshir and
 * siyosatniKerakBolsaTekshir. The policy is fetched on a worker session, and its answer returns to
 * the main thread in siyosatKeldi, which updates the stored demand. The updater reports back
 * through the delegate methods; willInstallUpdateOnQuit leaves the install step in ornatishBloki_,
 * which boshPaytniKut or hozirOrnat later takes and runs.
 */
#include "update/yangilovchi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "core/bos_joylar.h"
#include "core/main_queue.h"
#include "core/vumra_log.h"
#include "update/imzo.h"
#include "update/qisqa_izoh.h"
#include "update/siyosat_manifest.h"

namespace zarvo {

namespace {

namespace Kalit {
// These names are the stored format, so renaming one loses the value saved by earlier runs. The
// two kutilgan entries carry a message across the relaunch, from willInstallUpdateOnQuit to
// salomlash. The three majburiy entries together form one demand: siyosatKeldi writes them,
// majburiyHolat reads them and talabniTozala removes them.
const std::string oxirgiIshlagan = "yangilanish.oxirgiIshlaganVersiya";
const std::string kutilganVersiya = "yangilanish.kutilganVersiya";
const std::string kutilganIzoh = "yangilanish.kutilganIzoh";
const std::string oxirgiMuvaffaqiyat = "yangilanish.oxirgiMuvaffaqiyat";
const std::string siyosatMuvaffaqiyat = "yangilanish.siyosatMuvaffaqiyat";
const std::string kanal = "yangilanish.kanal";
const std::string majburiyMin = "yangilanish.majburiyMin";
const std::string majburiyMuhlat = "yangilanish.majburiyMuhlat";
const std::string majburiyKorilgan = "yangilanish.majburiyKorilgan";
}  // namespace Kalit

constexpr int kSukutMuhlat = 72;
// Stored values far beyond anything the application writes are clamped before the arithmetic.
constexpr std::int64_t kMuhlatChegarasi = 1'000'000;
constexpr double kVaqtChegarasi = 1e15;

using YangilanishSiyosati::Qaror;

}  // namespace

Yangilovchi::Yangilovchi(Qismlari sozlama) : Yangilovchi(std::move(sozlama), Ulanish{}) {}

std::vector<std::string> Yangilovchi::Qismlari::bosJoylar() const {
  return bosJoylariniTop(*this, joy("sozlamalar", sozlamalar), joy("soat", soat), joy("rejalashtir", rejalashtir),
                         joy("joriyVersiya", joriyVersiya), ixtiyoriy(feedManzili), ixtiyoriy(ochiqKalit),
                         ixtiyoriy(serverlar), ixtiyoriy(saytManzili), joy("uygonishniKuzat", uygonishniKuzat),
                         joy("updaterYarat", updaterYarat));
}

Yangilovchi::Yangilovchi(Qismlari sozlama, Ulanish u) : ulanish(std::move(u)), q_(toliq("Yangilovchi::Qismlari", std::move(sozlama))),
                                                      sessiya_("com.rurizide.dictation.yangilanish") {}

// A policy request may still be running on the session, and it holds a pointer to bekor_.
Yangilovchi::~Yangilovchi() { bekor_.cancel(); }

std::vector<std::string> Yangilovchi::Ulanish::bosJoylar() const {
  return bosJoylariniTop(*this, joy("haydovchi", haydovchi), joy("diktovkaFaol", diktovkaFaol),
                         joy("oxirgiFaollik", oxirgiFaollik), joy("studiyaIshlayapti", studiyaIshlayapti),
                         joy("tarjimaBand", tarjimaBand), joy("modalOchiq", modalOchiq), joy("overlay", overlay),
                         joy("bannerBor", bannerBor), joy("bannerYoq", bannerYoq), joy("manzilniOch", manzilniOch));
}

// Timers, banner buttons and the wake-up watcher may hold the job longer than this object lives.
// The returned function tests tirik first and does nothing once the object is gone.
std::function<void()> Yangilovchi::zaif(std::function<void(Yangilovchi&)> ish) {
  return [tirik = tirik_.watch(), this, ish = std::move(ish)] {
    if (tirik) ish(*this);
  };
}

// Both this and ketyaptimi answer false without an updater. A true result here therefore also
// proves that updater_ may be dereferenced, which the background checks below rely on.
bool Yangilovchi::tekshiraOladimi() const { return updater_ && updater_->canCheckForUpdates(); }
bool Yangilovchi::ketyaptimi() const { return updater_ && updater_->sessionInProgress(); }

void Yangilovchi::boshla() {
  salomlash(q_.joriyVersiya);

  bool sozlangan = !q_.feedManzili.empty() && !q_.ochiqKalit.empty();
  if (!sozlangan) {
    VumraLog::write("yangilanish: yigʻishda feed yoki kalit yoʻq — oʻchiq");
  } else if (ulanish.haydovchi) {
    // Kept in a local until start succeeds, so a non-null updater_ means a started one.
    std::unique_ptr<Updater> u = q_.updaterYarat(*ulanish.haydovchi, *this);
    if (!u) {
      VumraLog::write("yangilanish: yangilovchi ishga tushmadi — yoʻq");
    } else if (const auto boshlandi = u->start(); !boshlandi) {
      VumraLog::write("yangilanish: yangilovchi ishga tushmadi — " + boshlandi.error().text);
    } else {
      updater_ = std::move(u);
    }
  } else {
    VumraLog::write("yangilanish: yangilovchi ishga tushmadi — yoʻq");
  }
  // Decoded apart from the updater: a copy that cannot update itself still follows the policy when
  // its key is valid.
  if (auto kalit = qatiyBase64(q_.ochiqKalit); kalit && kalit->size() == Imzo::kKalitUzunligi) ochiqKalit_ = kalit;

  Qaror holat = majburiyHolat();
  // Without an updater and without a key there is nothing to schedule; a stored demand still gets
  // its banner, so that a refused dictation is explained.
  if (!updater_ && !ochiqKalit_) {
    if (holat != Qaror::hech) majburiyniQolla();
    return;
  }
  boshlashTaymer_ = q_.rejalashtir(holat == Qaror::hech ? kBoshlashKechikishi : kMajburiyBoshlashKechikishi, false,
                                   zaif([](Yangilovchi& y) { y.kerakBolsaTekshir("ishga tushish"); }));
  // The repeated tick also reapplies a stored demand, so the hours in the banner and the step from
  // ornat to blokla follow the clock even when no new manifest arrives.
  soatTaymer_ = q_.rejalashtir(kSoatOraligi, true, zaif([](Yangilovchi& y) {
                                 y.siyosatniKerakBolsaTekshir();
                                 if (y.majburiyHolat() != Qaror::hech) y.majburiyniQolla();
                               }));
  if (holat != Qaror::hech) majburiyniQolla();
  q_.uygonishniKuzat(zaif([](Yangilovchi& y) { y.kerakBolsaTekshir("uygʻonish"); }));
}

void Yangilovchi::salomlash(const std::string& v) {
  Defaults& d = *q_.sozlamalar;
  std::optional<std::string> oxirgi = d.text(Kalit::oxirgiIshlagan);
  // Stored before the early return below, so one version change is announced at most once.
  d.setText(Kalit::oxirgiIshlagan, v);
  // Announces only a change to the version that willInstallUpdateOnQuit recorded. From 1.2.0 to
  // 1.3.0 with 1.3.0 recorded there is a message; a first start, an unchanged version or a copy
  // replaced by other means stays silent.
  if (!oxirgi || *oxirgi == v || d.text(Kalit::kutilganVersiya) != v) return;
  std::string izoh = d.text(Kalit::kutilganIzoh).value_or("");
  d.remove(Kalit::kutilganVersiya);
  d.remove(Kalit::kutilganIzoh);
  VumraLog::write("yangilanish: " + *oxirgi + " → " + v);
  std::string xabar = "Zarvo " + v + " ga yangilandi";
  if (ulanish.overlay) ulanish.overlay("✓ " + xabar, 4);
  if (ulanish.bannerBor) {
    BannerXabar b;
    b.matn = izoh.empty() ? xabar : xabar + " — " + izoh;
    b.kalit = "yangilandi-" + v;
    ulanish.bannerBor(std::move(b));
  }
}

std::optional<double> Yangilovchi::oxirgiMuvaffaqiyat() const {
  double t = q_.sozlamalar->real(Kalit::oxirgiMuvaffaqiyat);
  // Zero or less counts as no success yet, which makes a check due.
  if (t > 0) return t;
  return std::nullopt;
}

std::string Yangilovchi::qisqaIzoh(const UpdateItem& item) {
  // The title serves only when the item has no notes at all; present but empty notes still win
  // over it.
  return YangilanishSiyosati::qisqaIzoh(item.tavsif ? *item.tavsif : item.sarlavha.value_or(""));
}

std::string Yangilovchi::siyosatManzili() const {
  // Read anew for each request, so a changed channel applies from the next one: linux-sinov.json
  // in place of linux.json.
  bool sinov = q_.sozlamalar->text(Kalit::kanal) == "sinov";
  return q_.serverlar.statistika + "/v1/yangilanish/" + std::string(YangilanishSiyosati::kPlatforma) +
         (sinov ? "-sinov" : "") + ".json";
}

namespace {

// The grace period in hours: the stored integer, or 72 when absent or not an integer.
std::int64_t muhlatSoati(const Defaults& d) {
  std::optional<Defaults::Value> q = d.object(Kalit::majburiyMuhlat);
  if (!q || !std::holds_alternative<std::int64_t>(*q)) return kSukutMuhlat;
  // Within these bounds the later cast to int and the product with 3,600 cannot overflow. A
  // negative value stays negative and so blocks at once.
  return std::clamp<std::int64_t>(std::get<std::int64_t>(*q), -kMuhlatChegarasi, kMuhlatChegarasi);
}

std::optional<std::int64_t> korilganVaqt(const Defaults& d) {
  double t = d.real(Kalit::majburiyKorilgan);
  // Written as a negation so that NaN also counts as absent.
  if (!(t > 0)) return std::nullopt;
  return static_cast<std::int64_t>(std::min(t, kVaqtChegarasi));
}

}  // namespace

// Worked out from the settings and the clock on every call, not cached, so a demand survives a
// restart and takes effect without the network.
Qaror Yangilovchi::majburiyHolat() const {
  const Defaults& d = *q_.sozlamalar;
  // Clamped first, because converting a double outside the integer's range is undefined.
  double hozir = std::clamp(q_.soat->wall(), -kVaqtChegarasi, kVaqtChegarasi);
  return YangilanishSiyosati::majburiyQaror(q_.joriyVersiya, d.text(Kalit::majburiyMin).value_or(""),
                                            static_cast<int>(muhlatSoati(d)), korilganVaqt(d),
                                            static_cast<std::int64_t>(hozir));
}

void Yangilovchi::kerakBolsaTekshir(const std::string& sabab) {
  // The policy has its own schedule, so it is asked before the conditions of the feed check can
  // return. Its answer comes later; the feed check does not wait for it.
  siyosatniKerakBolsaTekshir();
  if (!tekshiraOladimi() || ketyaptimi()) return;
  if (!YangilanishSiyosati::uygonishdaTekshirish(oxirgiMuvaffaqiyat(), q_.soat->wall())) return;
  VumraLog::write("yangilanish: tekshiruv (" + sabab + ")");
  updater_->checkForUpdatesInBackground();
}

void Yangilovchi::siyosatniKerakBolsaTekshir() {
  // While a demand stands and no update is ready, the daily limit is skipped, so a lifted or
  // changed demand is noticed at the next tick.
  if (majburiyHolat() != Qaror::hech && !ornatishBloki_) {
    siyosatniTekshir();
    return;
  }
  std::optional<double> oxirgi;
  if (double t = q_.sozlamalar->real(Kalit::siyosatMuvaffaqiyat); t > 0) oxirgi = t;
  // A failed attempt also starts the daily wait, or a silent server would be asked at every tick.
  // With a success at 0 s and a failure at 86,400 s, the next request is due at 172,800 s. The
  // attempt time is a member, so a restart forgets it.
  if (siyosatOxirgiUrinish_) oxirgi = std::max(oxirgi.value_or(*siyosatOxirgiUrinish_), *siyosatOxirgiUrinish_);
  if (YangilanishSiyosati::uygonishdaTekshirish(oxirgi, q_.soat->wall())) siyosatniTekshir();
}

void Yangilovchi::siyosatniTekshir() {
  // One request at a time; siyosatKeldi clears the flag.
  if (siyosatKetyapti_ || !ochiqKalit_) return;
  siyosatKetyapti_ = true;
  siyosatOxirgiUrinish_ = q_.soat->wall();
  HttpRequest sorov;
  sorov.url = siyosatManzili();
  sorov.headers.push_back({"Cache-Control", "no-cache"});
  sorov.timeoutSeconds = kSiyosatMuddati;
  sorov.maxBodyBytes = kSiyosatChegarasi;
  // The worker gets its own copies of the request and the key, and of this object uses only
  // bekor_. Everything else waits for the main thread, where tirik is tested before the object is
  // touched.
  sessiya_.async([this, sorov = std::move(sorov), kalit = *ochiqKalit_, tirik = tirik_.watch()] {
    HttpResponse javob = httpPerform(sorov, {}, &bekor_);
    postToMain([this, tirik, kalit, javob = std::move(javob)] {
      if (tirik) siyosatKeldi(javob, kalit);
    });
  });
}

void Yangilovchi::siyosatKeldi(const HttpResponse& javob, const std::string& kalit) {
  Defaults& d = *q_.sozlamalar;
  // Cleared before any return below; left set, it would stop all later policy requests.
  siyosatKetyapti_ = false;
  double hozir = q_.soat->wall();
  // 0 stands for a request that brought no usable HTTP answer.
  int holat = javob.ok() ? javob.status : 0;
  if (holat == 200) {
    std::optional<YangilanishSiyosati::Manifest> m =
        YangilanishSiyosati::javobniTekshir(javob.body, kalit, YangilanishSiyosati::kPlatforma, q_.serverlar);
    // A refused manifest changes nothing stored: an earlier demand stays in force and no success
    // time is written.
    if (!m) {
      VumraLog::write("yangilanish: siyosat imzosi yoki tarkibi notoʻgʻri — eʼtiborsiz qoldirildi");
      return;
    }
    d.setDouble(Kalit::siyosatMuvaffaqiyat, hozir);
    if (!m->minVersiya.empty() && YangilanishSiyosati::taqqosla(q_.joriyVersiya, m->minVersiya) == -1) {
      // The same minimum keeps its first-seen time, or every fetch would restart the grace period.
      // A demand of 72 hours first seen at 1,000 s ends at 260,200 s however often it is fetched;
      // a different minimum starts anew.
      bool ozi = d.text(Kalit::majburiyMin) == m->minVersiya && d.real(Kalit::majburiyKorilgan) > 0;
      if (!ozi) {
        d.setDouble(Kalit::majburiyKorilgan, hozir);
        VumraLog::write("yangilanish: majburiy — Zarvo " + m->minVersiya + ", muhlat " +
                        std::to_string(m->muhlatSoat) + " soat");
      }
      d.setText(Kalit::majburiyMin, m->minVersiya);
      // Written for a known demand too, so the policy can lengthen or shorten a grace period that
      // is already running.
      d.setInt(Kalit::majburiyMuhlat, m->muhlatSoat);
    } else {
      talabniTozala();
    }
    majburiyniQolla();
    return;
  }
  // A missing policy file is a valid answer meaning no demand, unlike the failures below, which
  // keep the stored demand.
  if (holat == 404) {
    d.setDouble(Kalit::siyosatMuvaffaqiyat, hozir);
    talabniTozala();
    majburiyniQolla();
    return;
  }
  std::string sabab = holat != 0 ? "HTTP " + std::to_string(holat)
                                 : (javob.errorText.empty() ? std::string("tarmoq") : javob.errorText);
  VumraLog::write("yangilanish: siyosat olinmadi — " + sabab);
  majburiyniQolla();
}

void Yangilovchi::majburiyniQolla() {
  Qaror holat = majburiyHolat();
  if (holat == Qaror::hech) {
    if (ulanish.bannerYoq) ulanish.bannerYoq();
    return;
  }
  // Started before the banner is built, so the banner can already report the running session. An
  // update that is ready or an open cycle makes another check pointless.
  if (!ornatishBloki_ && tekshiraOladimi() && !ketyaptimi()) {
    VumraLog::write("yangilanish: majburiy — darhol tekshiruv");
    updater_->checkForUpdatesInBackground();
  }
  if (ulanish.bannerBor) ulanish.bannerBor(majburiyBanner(holat));
}

BannerXabar Yangilovchi::majburiyBanner(Qaror holat) {
  const Defaults& d = *q_.sozlamalar;
  std::string m = d.text(Kalit::majburiyMin).value_or("");
  auto qaytaUrin = zaif([](Yangilovchi& y) {
    // Forgotten first, so that the rebuilt banner does not repeat the old failure.
    y.oxirgiXato_.reset();
    y.siyosatniTekshir();
    y.majburiyniQolla();
  });
  auto saytniOch = [this, tirik = tirik_.watch()] {
    if (tirik && ulanish.manzilniOch) ulanish.manzilniOch(q_.saytManzili);
  };

  BannerXabar b;
  std::string status;
  bool saytTugmasi = false;
  // The order of the cases matters: a ready update comes before everything, and a running session
  // hides the error of an earlier cycle. The updater_ test must precede the error case, whose
  // retry button needs an updater.
  if (ornatishBloki_) {
    status = "tayyor, diktovka tugagach oʻrnatiladi";
    b.tugma = "Hozir oʻrnatish";
    b.amal = zaif([](Yangilovchi& y) { y.hozirOrnat(); });
  } else if (!updater_) {
    // This copy cannot install updates itself: the web site is the only way to the new version.
    status = "saytdan yuklab oling";
    b.tugma = "Saytdan yuklab olish";
    b.amal = saytniOch;
  } else if (ketyaptimi()) {
    status = "yuklanmoqda…";
  } else if (oxirgiXato_) {
    status = "yuklab boʻlmadi (" + *oxirgiXato_ + ")";
    b.tugma = "Qayta urinish";
    b.amal = qaytaUrin;
    // Takes effect only in the blokla banner, where the web site becomes the second button beside
    // the retry.
    saytTugmasi = true;
  } else {
    status = "yuklab olinadi";
    b.tugma = "Qayta urinish";
    b.amal = qaytaUrin;
  }

  if (holat == Qaror::blokla) {
    b.matn = "Yangilanish majburiy — diktovka toʻxtatildi. Zarvo " + m + ": " + status + ".";
    if (saytTugmasi) b.ikkinchi = BannerXabar::Tugma{"Saytdan yuklab olish", saytniOch};
    return b;
  }
  double muhlat = d.object(Kalit::majburiyMuhlat) &&
                          std::holds_alternative<std::int64_t>(*d.object(Kalit::majburiyMuhlat))
                      ? static_cast<double>(muhlatSoati(d)) * 3600
                      : 259'200;
  double korilgan = std::max(0.0, std::min(d.real(Kalit::majburiyKorilgan), kVaqtChegarasi));
  double otgan = std::max(0.0, q_.soat->wall() - korilgan);
  // Rounds up to whole hours: 3,601 s into 259,200 s leaves 255,599 s, and 259,198 / 3,600 cut to
  // a whole number is 71. The next line never shows less than 1.
  double qolgan = std::trunc((muhlat - otgan + 3599) / 3600);
  std::int64_t soat = qolgan < 2 ? 1 : static_cast<std::int64_t>(std::min(qolgan, 1e12));
  b.matn = "Muhim yangilanish: Zarvo " + m + " — " + status + ". " + std::to_string(soat) +
           " soatdan keyin diktovka toʻxtaydi.";
  return b;
}

void Yangilovchi::talabniTozala() {
  Defaults& d = *q_.sozlamalar;
  // majburiyMin marks whether a demand exists; without it there is nothing to remove or log.
  if (!d.has(Kalit::majburiyMin)) return;
  VumraLog::write("yangilanish: majburiy talab olib tashlandi");
  d.remove(Kalit::majburiyMin);
  d.remove(Kalit::majburiyMuhlat);
  d.remove(Kalit::majburiyKorilgan);
}

void Yangilovchi::hozirTekshir() {
  // Asked even without an updater, because a demand can still apply to this copy.
  siyosatniTekshir();
  if (!updater_) {
    if (ulanish.haydovchi) {
      ulanish.haydovchi->malumotKorsat("Avto-yangilanish oʻchiq",
                                       "Bu nusxa qoʻlda yigʻilgan — unda yangilanish manzili yoʻq.");
    }
    return;
  }
  if (updater_->canCheckForUpdates()) {
    updater_->checkForUpdates();
  } else if (ulanish.haydovchi) {
    // A check is already open, so its window comes forward instead of a second check starting.
    ulanish.haydovchi->oldingaChiqar();
  }
}

// --- the updater's delegate ---

std::optional<std::string> Yangilovchi::feedURLString() {
  if (q_.sozlamalar->text(Kalit::kanal) != "sinov") return std::nullopt;
  return q_.serverlar.statistika + "/v1/appcast/" + std::string(YangilanishSiyosati::kPlatforma) + "-sinov.xml";
}

// Stamped when the feed has loaded, not when the cycle ends. A download that fails afterwards is
// left to the retry timer and does not make the daily check due again.
void Yangilovchi::didFinishLoadingFeed() { q_.sozlamalar->setDouble(Kalit::oxirgiMuvaffaqiyat, q_.soat->wall()); }

// Unlike majburiyniQolla it starts no check, so a failed cycle that ends here does not set off the
// next one at once.
void Yangilovchi::bannerniYangila() {
  Qaror holat = majburiyHolat();
  if (holat != Qaror::hech && ulanish.bannerBor) ulanish.bannerBor(majburiyBanner(holat));
}

void Yangilovchi::didFinishUpdateCycle(const std::optional<UpdateError>& xato) {
  // The codes count only in the updater's own domain; the same number from another domain is a
  // failure.
  bool muvaffaqiyat = !xato || (xato->domen == UpdateErrors::domen &&
                                (xato->kod == UpdateErrors::topilmadi || xato->kod == UpdateErrors::ornatishBekor));
  if (muvaffaqiyat) {
    ketmaKetXato_ = 0;
    oxirgiXato_.reset();
    qaytaTaymer_.reset();
    bannerniYangila();
    return;
  }
  VumraLog::write("yangilanish: xato (" + xato->domen + " " + std::to_string(xato->kod) + ") — " + xato->tavsif);
  oxirgiXato_ = xato->tavsif;
  // Uses the count before this failure: the first waits 900 s, the second 3,600 s, the third
  // 14,400 s. The fourth gets no retry and resets the count, so the next series begins at 900 s
  // again.
  std::optional<double> kechikish = YangilanishSiyosati::qaytaUrinishKechikishi(ketmaKetXato_);
  if (!kechikish) {
    ketmaKetXato_ = 0;
  } else {
    ++ketmaKetXato_;
    qaytaTaymer_.reset();
    qaytaTaymer_ = q_.rejalashtir(*kechikish, false, zaif([](Yangilovchi& y) {
                                    // Another check may have begun while the timer waited.
                                    if (!y.tekshiraOladimi() || y.ketyaptimi()) return;
                                    VumraLog::write("yangilanish: qayta urinish");
                                    y.updater_->checkForUpdatesInBackground();
                                  }));
  }
  bannerniYangila();
}

bool Yangilovchi::willInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> installNow) {
  Defaults& d = *q_.sozlamalar;
  ornatishBloki_ = std::move(installNow);
  // Kept when a later update replaces a waiting one, so the day after which the quiet time shrinks
  // is counted from the first.
  if (!kutishBoshlandi_) kutishBoshlandi_ = q_.soat->monotonic();
  d.setText(Kalit::kutilganVersiya, item.versiya);
  d.setText(Kalit::kutilganIzoh, qisqaIzoh(item));
  VumraLog::write("yangilanish: " + item.versiya + " tayyor — boʻsh paytda oʻrnatiladi");
  boshPaytTaymer_.reset();
  boshPaytTaymer_ = q_.rejalashtir(kBoshPaytOraligi, true, zaif([](Yangilovchi& y) { y.boshPaytniKut(); }));
  bannerniYangila();
  return true;
}

void Yangilovchi::boshPaytniKut() {
  if (!kutishBoshlandi_ || !ornatishBloki_) {
    boshPaytTaymer_.reset();
    return;
  }
  bool diktovka = rost(ulanish.diktovkaFaol);
  bool modal = rost(ulanish.modalOchiq);
  // Without a demand, any work in progress or recent dictation postpones the install. Under a
  // demand only a running dictation or an open modal does; the studio, a translation and the quiet
  // time no longer count.
  if (majburiyHolat() == Qaror::hech) {
    bool band = diktovka || rost(ulanish.studiyaIshlayapti) || rost(ulanish.tarjimaBand) || modal;
    std::optional<double> faollik = ulanish.oxirgiFaollik ? ulanish.oxirgiFaollik() : std::nullopt;
    if (!YangilanishSiyosati::ornatishMumkinmi(band, faollik, *kutishBoshlandi_, q_.soat->monotonic())) return;
  } else if (diktovka || modal) {
    return;
  }
  boshPaytTaymer_.reset();
  // Taken out and cleared before the call, so anything that runs during the install finds no
  // pending update and cannot start it twice. The explicit nullptr is needed because a moved-from
  // std::function has no specified content.
  std::function<void()> blok = std::move(ornatishBloki_);
  ornatishBloki_ = nullptr;
  kutishBoshlandi_.reset();
  VumraLog::write("yangilanish: boʻsh payt — oʻrnatilmoqda va qayta ochiladi");
  blok();
}

void Yangilovchi::hozirOrnat() {
  if (!ornatishBloki_) return;
  bool diktovka = rost(ulanish.diktovkaFaol);
  // The user's wish replaces the quiet time, but not these two conditions. On refusal the install
  // step and its timer stay, so boshPaytniKut still installs later.
  if (diktovka || rost(ulanish.modalOchiq)) {
    if (ulanish.overlay) {
      ulanish.overlay(diktovka ? "Diktovka tugagach oʻrnatiladi" : "Ochiq oynani yoping — keyin oʻrnatiladi", 3);
    }
    return;
  }
  std::function<void()> blok = std::move(ornatishBloki_);
  ornatishBloki_ = nullptr;
  kutishBoshlandi_.reset();
  boshPaytTaymer_.reset();
  VumraLog::write("yangilanish: foydalanuvchi soʻradi — oʻrnatilmoqda va qayta ochiladi");
  blok();
}

}  // namespace zarvo
