// AppDelegate: construction, the tray and the shortcut, the start line, onboarding, files opened
// with the application and requests of newer copies.
#include "app/app_delegate.h"

#include "app/diktovka_tarixi.h"
#include "app/saqlanmagan_ovoz.h"
#include "app/statistika.h"
#include "app/status_menyu.h"
#include "build_info.h"
#include "core/bos_joylar.h"
#include "core/defaults.h"
#include "core/tizim.h"
#include "core/vumra_log.h"
#include "engine/bandlik.h"
#include "model/model_store.h"
#include "studio/transkripsiya_ishi.h"

namespace zarvo {
namespace {

constexpr const char* kDidOnboard = "didOnboard";

DiktovkaQismlari& toliq(DiktovkaQismlari& q) {
  bosJoySiz("DiktovkaQismlari", q.bosJoylar());
  return q;
}

}  // namespace

AppDelegate::AppDelegate(DiktovkaQismlari qismlar, BuyruqQatori qator)
    : q_(std::move(toliq(qismlar))), qator_(std::move(qator)), overlay_(*q_.overlay),
      hkConfig_(HotKeyStore::load(*q_.sozlamalar)) {
  hotkey_ = q_.hotkey(bilan(&AppDelegate::toggle));
  studiyaKuzatuvi_ = NotificationCenter::shared().observe(studiyaIshTugadi, bilan(&AppDelegate::scheduleIdleUnload));
}

AppDelegate::~AppDelegate() = default;

std::function<void()> AppDelegate::bilan(void (AppDelegate::*amal)()) const {
  return [w = std::weak_ptr<AppDelegate*>(ozi_), amal] {
    if (auto d = w.lock()) ((*d)->*amal)();
  };
}

DiktovkaBand& AppDelegate::band() const { return q_.band->diktovka; }

bool AppDelegate::studiyaIshlayapti() const { return q_.band->studiya.ishlayapti(); }

bool AppDelegate::tarixgaQosh(const DiktovkaYozuvi& yozuv) {
  if (!q_.tarix->qoshish(yozuv)) return false;
  q_.oyna.tarixgaQoshildi(yozuv);
  return true;
}

std::filesystem::path AppDelegate::saqlanmaganPapka() const { return q_.saqlanmaganPapka; }

std::string AppDelegate::ishgaTushishQatori() const {
  const std::string v = *build::kVersion ? build::kVersion : "?";
  const std::string b = *build::kBuildNumber ? build::kBuildNumber : "?";
  std::string model = "yoʻq";
  if (auto yol = ModelStore::existingPath())
    model = *yol + " (" + std::to_string(ModelTanlov::faylHajmi(*yol).value_or(0)) + " bayt)";
  std::string s = "ishga tushdi: Zarvo " + v + " (" + b + ") " + std::string(Tizim::arxitektura()) + ", " + Tizim::osMatni() +
                  ", model: " + model + ", GPU: " + Statistika::sttBackend + ", " +
                  (qator_.autostart ? "login" : "qoʻlda");
  if (std::size_t n = SaqlanmaganOvoz::royxat(saqlanmaganPapka()).size())
    s += ", saqlanmagan ovoz: " + std::to_string(n);
  return s;
}

StatusMenyu::Amallar AppDelegate::amallar() const {
  StatusMenyu::Amallar a;
  a.toggle = bilan(&AppDelegate::toggle);
  a.qaytaUrin = bilan(&AppDelegate::qaytaUrinBosildi);
  a.oynaniOch = bilan(&AppDelegate::oynaniOch);
  a.qaytaHolati = [w = std::weak_ptr<AppDelegate*>(ozi_)] {
    auto d = w.lock();
    return d ? (*d)->qaytaItemHolati() : std::pair<bool, std::string>{false, ""};
  };
  a.diktovkaNomi = [w = std::weak_ptr<AppDelegate*>(ozi_)] {
    auto d = w.lock();
    return d ? "Diktovka  (" + (*d)->hkConfig_.displayString() + ")" : std::string("Diktovka");
  };
  return a;
}

void AppDelegate::trayniOch() {
  statusItem_ = q_.tray(amallar());
  if (statusItem_) {
    trayniYangila();
  } else {
    VumraLog::write("tizim tray'i yoʻq — asosiy oyna koʻrsatildi");
    q_.oyna.korsatYozish();
  }
}

void AppDelegate::hotkeyniOch() {
  q_.oyna.hotkeyniOrnat(hkConfig_);
  if (!hotkey_->install()) overlay_.vaqtincha(HotKey::bandXabari(hkConfig_), 6);
}

void AppDelegate::trayniYangila() {
  if (statusItem_) statusItem_->yangila();
}

bool AppDelegate::hotkeySaqlandi(const HotKeyConfig& c) {
  if (!hotkey_->apply(c)) return false;
  hkConfig_ = c;
  HotKeyStore::save(c, *q_.sozlamalar);
  trayniYangila();
  return true;
}

void AppDelegate::startOnboardingIfNeeded() {
  Defaults& d = *q_.sozlamalar;
  if (!d.boolean(kDidOnboard)) {
    d.setBool(kDidOnboard, true);
    if (q_.login) q_.login->set(true);
    else VumraLog::write("login item: yigʻish papkasidagi nusxa — roʻyxatga olinmadi");
    q_.oyna.korsatYozish();
    return;
  }
  // X11 has no permission prompt: synthetic input works whenever the display has XTEST.
  if (!qator_.autostart && q_.oyna.oldingaChiqar) q_.oyna.oldingaChiqar();
}

void AppDelegate::modelTayyor() {
  startOnboardingIfNeeded();
  avtoQaytaUrin();
}

void AppDelegate::oynaniOch() {
  q_.oyna.korsatYozish();
}

void AppDelegate::nusxaSorovi(const NusxaSorovi& sorov) {
  if (sorov.fayllar.empty()) {
    q_.oyna.oldingaChiqar();
  } else {
    fayllarniOch(sorov.fayllar);
  }
}

void AppDelegate::fayllarniOch(const std::vector<std::string>& fayllar) {
  if (!q_.modelTayyormi()) {
    q_.modelYuklashKorsat();
    return;
  }
  if (fayllar.empty()) return;
  q_.oyna.studiyagaFayl(fayllar.front());
  if (fayllar.size() > 1)
    VumraLog::write("studiya: " + std::to_string(fayllar.size()) + " fayl tashlandi, birinchisi olindi");
}

}  // namespace zarvo
