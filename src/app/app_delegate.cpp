// AppDelegate: construction, the launch sequence, the start line, onboarding, files opened with the
// application and requests of newer copies.
#include "app/app_delegate.h"

#include "app/diktovka_tarixi.h"
#include "app/login_item.h"
#include "app/saqlanmagan_ovoz.h"
#include "app/statistika.h"
#include "app/status_menyu.h"
#include "build_info.h"
#include "core/bos_joylar.h"
#include "core/defaults.h"
#include "core/tizim.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "engine/bandlik.h"
#include "engine/vumra.h"
#include "model/model_store.h"
#include "studio/transkripsiya_ishi.h"

namespace zarvo {
namespace {

constexpr const char* kDidOnboard = "didOnboard";

void whisperLogi(const char* line) {
  if (!line) return;
  std::string s(line);
  const char* bosh = " \t\r\n\v\f";
  s.erase(0, s.find_first_not_of(bosh) == std::string::npos ? s.size() : s.find_first_not_of(bosh));
  s.erase(s.find_last_not_of(bosh) + 1);
  if (!s.empty()) VumraLog::write("whisper: " + s);
}

}  // namespace

namespace {

const DiktovkaQismlari& toliq(const DiktovkaQismlari& q) {
  bosJoySiz("DiktovkaQismlari", q.bosJoylar());
  return q;
}

}  // namespace

AppDelegate::AppDelegate(DiktovkaQismlari qismlar, BuyruqQatori qator)
    : overlay(toliq(qismlar).overlayTaymeri), q_(std::move(qismlar)), qator_(std::move(qator)),
      hkConfig_(HotKeyStore::load()) {}

AppDelegate::~AppDelegate() = default;

DiktovkaBand& AppDelegate::band() const { return q_.band->diktovka; }

bool AppDelegate::studiyaIshlayapti() const { return q_.band->studiya.ishlayapti(); }

DiktovkaTarixi& AppDelegate::tarix() const { return *q_.tarix; }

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

void AppDelegate::ishgaTushir() {
  VumraLog::write(ishgaTushishQatori());
  vumra_set_log(whisperLogi);
  const std::filesystem::path vad = Yollar::resurslar() / "ggml-silero-v6.2.0.bin";
  std::error_code ec;
  if (!Yollar::resurslar().empty() && std::filesystem::is_regular_file(vad, ec)) {
    vumra_set_vad_path(vad.c_str());
  } else {
    VumraLog::write("VAD modeli bundle'da yoʻq — ovoz boʻlaklarga boʻlinmaydi");
  }
  const std::filesystem::path papka = saqlanmaganPapka();
  q_.fon([papka] { SaqlanmaganOvoz::tozala(papka); });

  std::weak_ptr<AppDelegate*> w = ozi_;
  auto bilan = [w](void (AppDelegate::*amal)()) {
    return [w, amal] {
      if (auto d = w.lock()) ((*d)->*amal)();
    };
  };
  StatusMenyu::Amallar amallar;
  amallar.toggle = bilan(&AppDelegate::toggle);
  amallar.qaytaUrin = bilan(&AppDelegate::qaytaUrinBosildi);
  amallar.oynaniOch = bilan(&AppDelegate::oynaniOch);
  amallar.qaytaHolati = [w] {
    auto d = w.lock();
    return d ? (*d)->qaytaItemHolati() : std::pair<bool, std::string>{false, ""};
  };
  statusItem_ = StatusMenyu::yarat(std::move(amallar));
  if (statusItem_) {
    dictateTitle();
  } else {
    VumraLog::write("tizim tray'i yoʻq — asosiy oyna koʻrsatildi");
    q_.oyna.korsatYozish();
  }
  q_.oyna.hotkeyniOrnat(hkConfig_);

  if (!hotkey_.install()) overlay.vaqtincha(HotKey::bandXabari(hkConfig_), 6);
  kuzatuvlar_.push_back(NotificationCenter::shared().observe(vumraHotkey, bilan(&AppDelegate::toggle)));
  kuzatuvlar_.push_back(
      NotificationCenter::shared().observe(studiyaIshTugadi, bilan(&AppDelegate::scheduleIdleUnload)));

  if (!LoginItem::yigishdanmi()) LoginItem::joriy().eskiRoyxatdanKochir();
  q_.statistikaPing();
  q_.yangilovchiBoshla();

  if (q_.modelTayyormi()) startOnboardingIfNeeded();
  else q_.modelYuklashKorsat();

  // Files given on the command line are opened as a newer copy's would be.
  if (!qator_.fayllar.empty()) fayllarniOch(qator_.fayllar);
}

void AppDelegate::dictateTitle() {
  if (statusItem_) statusItem_->setDiktovkaTitle("Diktovka  (" + hkConfig_.displayString() + ")");
}

bool AppDelegate::hotkeySaqlandi(const HotKeyConfig& c) {
  if (!hotkey_.apply(c)) return false;
  hkConfig_ = c;
  HotKeyStore::save(c);
  dictateTitle();
  return true;
}

void AppDelegate::startOnboardingIfNeeded() {
  Defaults& d = Defaults::standard();
  if (!d.boolean(kDidOnboard)) {
    d.setBool(kDidOnboard, true);
    if (LoginItem::yigishdanmi()) VumraLog::write("login item: yigʻish papkasidagi nusxa — roʻyxatga olinmadi");
    else LoginItem::joriy().set(true);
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
