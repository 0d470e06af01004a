// AppDelegate: construction, the tray and the menus' actions, the shortcut, the start line,
// onboarding, files opened with the application and requests of newer copies.
#include "app/app_delegate.h"

#include "app/statistika.h"
#include "build_info.h"
#include "core/bos_joylar.h"
#include "core/defaults.h"
#include "core/vumra_log.h"
#include "model/model_store.h"

namespace zarvo {
namespace {

// Joins the tray, the status menu, the hot key and the main window to one dictation cycle that the
// caller owns. The constructor checks the parts and creates the hot key unregistered; trayniOch
// and hotkeyniOch later create the tray and register the combination. Presses, menu picks and
// --toggle requests all end in toggle(), which passes them to the cycle. hkConfig_ holds the
// current combination for titles and messages, and statusItem_ stays null without a tray, which
// decides what closing the windows leads to.
constexpr const char* kDidOnboard = "didOnboard";

}  // namespace

std::vector<std::string> AppDelegate::Qismlari::bosJoylar() const {
  // login goes in through ixtiyoriy because an empty one is a legal state, which
  // startOnboardingIfNeeded handles; standartHotKey counts as filled by its hasKey.
  return bosJoylariniTop(*this, joy("tray", tray), joy("hotkey", hotkey), ixtiyoriy(login),
                         joy("sozlamalar", sozlamalar), joy("standartHotKey", standartHotKey, &HotKeyConfig::hasKey),
                         joy("overlay", overlay), joy("korsatYozish", korsatYozish),
                         joy("oldingaChiqar", oldingaChiqar), joy("studiyagaFayl", studiyagaFayl),
                         joy("hotkeyniOrnat", hotkeyniOrnat), joy("modelTayyormi", modelTayyormi), joy("modelYoli", modelYoli),
                         joy("modelYuklashKorsat", modelYuklashKorsat), joy("bildirishnoma", bildirishnoma),
                         joy("arxitektura", arxitektura), joy("osMatni", osMatni));
}

// The initializers depend on the member order in the header: q_ has to pass toliq before hkConfig_
// dereferences q_.sozlamalar. The body calls bilan, which needs tirik_, so it can only run once
// all members exist.
AppDelegate::AppDelegate(DiktovkaDavri& davr, Qismlari qismlar, BuyruqQatori qator)
    : davr_(davr),
      q_(toliq("AppDelegate::Qismlari", std::move(qismlar))),
      qator_(std::move(qator)),
      hkConfig_(HotKeyStore::load(*q_.sozlamalar, q_.standartHotKey)) {
  hotkey_ = q_.hotkey(bilan(&AppDelegate::toggle));
  davr_.onSaqlanganOzgardi = bilan(&AppDelegate::trayniYangila);
  oynalarKuzatuvi_ = NotificationCenter::shared().observe(zarvo::oynalarYopildi, bilan(&AppDelegate::oynalarYopildi));
}

AppDelegate::~AppDelegate() = default;

// The callbacks may outlive the delegate, as onSaqlanganOzgardi does inside davr_, so the watch is
// tested before this is used. tirik_ is declared last and therefore destroyed first, which turns
// the callbacks off before the other members go.
std::function<void()> AppDelegate::bilan(void (AppDelegate::*amal)()) {
  return [this, w = tirik_.watch(), amal] {
    if (auto* d = w ? this : nullptr) (d->*amal)();
  };
}

std::string AppDelegate::ishgaTushishQatori() const {
  const std::string v = *build::kVersion ? build::kVersion : "?";
  const std::string b = *build::kBuildNumber ? build::kBuildNumber : "?";
  // Stays "yoʻq" when modelYoli gives no path; a path whose size cannot be read is still logged,
  // with 0 bayt.
  std::string model = "yoʻq";
  if (auto yol = q_.modelYoli())
    model = *yol + " (" + std::to_string(ModelTanlov::faylHajmi(*yol).value_or(0)) + " bayt)";
  std::string s = "ishga tushdi: Zarvo " + v + " (" + b + ") " + q_.arxitektura + ", " + q_.osMatni +
                  ", model: " + model + ", GPU: " + Statistika::sttBackend + ", " +
                  (qator_.autostart ? "login" : "qoʻlda");
  if (std::size_t n = davr_.saqlanganSoni()) s += ", saqlanmagan ovoz: " + std::to_string(n);
  return s;
}

StatusMenyu::Amallar AppDelegate::amallar() {
  StatusMenyu::Amallar a;
  a.toggle = bilan(&AppDelegate::toggle);
  a.qaytaUrin = bilan(&AppDelegate::qaytaUrin);
  a.oynaniOch = bilan(&AppDelegate::oynaniOch);
  a.qaytaHolati = [this, w = tirik_.watch()] {
    auto* d = w ? this : nullptr;
    return d ? d->qaytaItemHolati() : std::pair<bool, std::string>{false, ""};
  };
  // Builds the title at each call from hkConfig_, so a changed combination shows once the menu
  // asks again.
  a.diktovkaNomi = [this, w = tirik_.watch()] {
    auto* d = w ? this : nullptr;
    return d ? "Diktovka  (" + d->hkConfig_.displayString() + ")" : std::string("Diktovka");
  };
  return a;
}

void AppDelegate::toggle() { davr_.toggle(); }

void AppDelegate::qaytaUrin() { davr_.qaytaUrinBosildi(); }

void AppDelegate::oynaniOch() { q_.korsatYozish(); }

std::pair<bool, std::string> AppDelegate::qaytaItemHolati() const {
  const std::size_t n = davr_.saqlanganSoni();
  // With 3 kept recordings this gives true and a title ending in (3); with none the item is
  // hidden.
  return {n != 0, "Saqlangan ovozni matnga oʻgirish (" + std::to_string(n) + ")"};
}

void AppDelegate::trayniOch() {
  statusItem_ = q_.tray(amallar());
  davr_.trayBor = statusItem_ != nullptr;
  if (statusItem_) {
    trayniYangila();
  } else {
    VumraLog::write("tizim tray'i yoʻq — asosiy oyna koʻrsatildi");
    q_.korsatYozish();
  }
}

void AppDelegate::oynalarYopildi() {
  if (statusItem_) {
    VumraLog::write("oynalar yopildi — Zarvo trayda ishlayapti");
    return;
  }
  // Registration may have failed, so both texts promise the shortcut only when it is installed.
  const bool tinglaydi = hotkey_->installed();
  const std::string hk = hkConfig_.displayString();
  VumraLog::write("oynalar yopildi — tray yoʻq; Zarvo fonda ishlayapti, " +
                  (tinglaydi ? hk + " diktovkani boshlaydi" : std::string("diktovka tugmasi oʻrnatilmagan")));
  // The log line above is written at every closing without a tray, the notification once per run.
  if (fondaAytildi_) return;
  fondaAytildi_ = true;
  q_.bildirishnoma("Zarvo fonda ishlashda davom etadi",
                   (tinglaydi ? hk + " tugmalari hali ham diktovkani boshlaydi. " : std::string()) +
                       "Oynani qayta ochish uchun Zarvoni yana ishga tushiring; chiqish uchun esa oynadagi Zarvo "
                       "menyusidan «Zarvodan chiqish» bandini tanlang (Ctrl+Q).");
}

void AppDelegate::trayniYangila() {
  if (statusItem_) statusItem_->yangila();
}

void AppDelegate::hotkeyniOch() {
  // Runs before install, so the window receives the combination even if registration then fails.
  q_.hotkeyniOrnat(hkConfig_);
  const HotKeyResult r = hotkey_->install();
  if (r) return;
  VumraLog::write("hotkey oʻrnatilmadi: " + r.error().text);
  // Only a combination another program holds is the person's to change; the others are ours.
  if (r.error().kind == HotKeyError::taken) q_.overlay->vaqtincha(HotKey::bandXabari(hkConfig_), 6);
}

bool AppDelegate::hotkeySaqlandi(const HotKeyConfig& c) {
  // Registration comes first: on failure hkConfig_, the stored setting and the menu title all keep
  // the old combination.
  if (const HotKeyResult r = hotkey_->apply(c); !r) {
    VumraLog::write("hotkey almashtirilmadi: " + r.error().text);
    return false;
  }
  hkConfig_ = c;
  HotKeyStore::save(c, *q_.sozlamalar);
  // Has to follow the assignment to hkConfig_, which the menu title reads.
  trayniYangila();
  return true;
}

void AppDelegate::startOnboardingIfNeeded() {
  Defaults& d = *q_.sozlamalar;
  if (!d.boolean(kDidOnboard)) {
    // Stored before the remaining steps, so a run that ends during them is not taken for the first
    // one again.
    d.setBool(kDidOnboard, true);
    if (q_.login) q_.login->set(true);
    else VumraLog::write("login item: yigʻish papkasidagi nusxa — roʻyxatga olinmadi");
    q_.korsatYozish();
    return;
  }
  // X11 has no permission prompt: synthetic input works whenever the display has XTEST.
  if (!qator_.autostart) q_.oldingaChiqar();
}

void AppDelegate::modelTayyor() {
  startOnboardingIfNeeded();
  davr_.avtoQaytaUrin();
}

void AppDelegate::nusxaSorovi(const NusxaSorovi& sorov) {
  // toggle wins over files: a request carrying both opens nothing.
  if (sorov.toggle) {
    // zarvo --toggle, bound to a key in the desktop's own settings: the hot key by another road.
    VumraLog::write("toggle: --toggle orqali");
    toggle();
  } else if (sorov.fayllar.empty()) {
    q_.oldingaChiqar();
  } else {
    fayllarniOch(sorov.fayllar);
  }
}

void AppDelegate::fayllarniOch(const std::vector<std::string>& fayllar) {
  // Tested before the empty list, so even a call without files shows the download window while the
  // model is missing. The paths are not kept; they must be opened again afterwards.
  if (!q_.modelTayyormi()) {
    q_.modelYuklashKorsat();
    return;
  }
  if (fayllar.empty()) return;
  q_.studiyagaFayl(fayllar.front());
  if (fayllar.size() > 1)
    VumraLog::write("studiya: " + std::to_string(fayllar.size()) + " fayl tashlandi, birinchisi olindi");
}

}  // namespace zarvo
