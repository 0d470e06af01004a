#include "main/ilova.h"

#include <QClipboard>
#include <QtGui/qguiapplication_platform.h>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "ai/kalitlar.h"
#include "ai/llm_sozlama.h"
#include "app/ctrl_q.h"
#include "app/login_item.h"
#include "app/saqlanmagan_ovoz.h"
#include "app/status_menyu.h"
#include "app/termination.h"
#include "audio/audio_devices.h"
#include "build_info.h"
#include "core/bos_joylar.h"
#include "core/defaults.h"
#include "core/main_queue.h"
#include "core/notifications.h"
#include "core/prefs.h"
#include "core/tizim.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "engine/vumra.h"
#include "main/ilova_belgisi.h"
#include "main/model_qismlari.h"
#include "main/native_input_yasa.h"
#include "main/sozlamalar_tizimi.h"
#include "main/x_focus_check.h"
#include "main/yangilash_qismlari.h"
#include "platform/dbus/desktop_notifier.h"
#include "platform/dbus/global_shortcuts_portal.h"
#include "platform/session_type.h"
#include "platform/tovush_sozlamalari.h"
#include "platform/qt/qt_fon.h"
#include "platform/qt/qt_ilova.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/qt/qt_taymer.h"
#include "platform/x11/x11_connection_loss.h"
#include "platform/x11/x11_key_grab.h"
#include "platform/x11/x11_keysyms.h"
#include "platform/x11/x11_typist.h"
#include "studio/transkripsiya_ishi.h"
#include "translation/tarjima_bridge_koprigi.h"
#include "translation/tarjima_model.h"
#include "ui/diktovka/diktovka_vc.h"
#include "ui/studiya/studiya_vc.h"
#include "ui/tarjima/tarjima_ijrochi.h"
#include "ui/tarjima/tarjima_vc.h"
#include "ui/vidjetlar/menu_key.h"
#include "ui/vidjetlar/yorug_korinish.h"

namespace zarvo {
namespace {

// How long the keyring's calls may still take once the application quits: a key stored as the
// settings hide takes milliseconds; a keyring that does not answer holds the quit no longer.
constexpr double kKalitlarKutishi = 0.5;

void whisperLogi(const char* line) {
  if (!line) return;
  std::string s(line);
  const char* bosh = " \t\r\n\v\f";
  s.erase(0, s.find_first_not_of(bosh) == std::string::npos ? s.size() : s.find_first_not_of(bosh));
  s.erase(s.find_last_not_of(bosh) + 1);
  if (!s.empty()) VumraLog::write("whisper: " + s);
}

// The speech library's log goes to ours; voice detection uses the bundled model when it is there.
void nutqKutubxonasiniSozla(NutqKoprigi& koprik) {
  const std::filesystem::path vad = Yollar::resurslar() / "ggml-silero-v6.2.0.bin";
  std::error_code ec;
  if (!Yollar::resurslar().empty() && std::filesystem::is_regular_file(vad, ec)) {
    koprik.sozla(whisperLogi, vad.string());
  } else {
    koprik.sozla(whisperLogi, "");
    VumraLog::write("VAD modeli bundle'da yoʻq — ovoz boʻlaklarga boʻlinmaydi");
  }
}

void brauzerdaOch(const std::string& manzil) { QDesktopServices::openUrl(QUrl(QString::fromStdString(manzil))); }

// Whether the user is looking at one of our own titled windows (the overlay is a tooltip).
bool faolOynaBor() {
  return QGuiApplication::applicationState() == Qt::ApplicationActive && AsosiyOyna::titliOynaKorinadi();
}

// The hot key through the desktop portal's GlobalShortcuts on the session bus; in a Wayland session
// only, as an X11 session's key grab hears the keys in every window.
std::unique_ptr<PortalHotKey> portalHotKeyYasa() {
  if (!waylandSession()) return nullptr;
  return std::make_unique<PortalHotKey>(
      [](GlobalShortcutsPortal::Ulanish u) { return std::make_unique<GlobalShortcutsPortal>(std::move(u)); });
}

}  // namespace

int bosJoylarniAyt(const std::vector<std::string>& nomlar) {
  const std::string matn = bosJoylarMatni(nomlar);
  VumraLog::write("XATO: ishga tushirishda boʻsh joylar: " + matn);
  std::fprintf(stderr, "zarvo: boʻsh joylar: %s\n", matn.c_str());
  return 1;
}

Ilova::Ilova(int& argc, char** argv, KirishQismlari k, BuyruqQatori qator, YagonaNusxa& nusxa, X11Display& x11)
    : q_(std::move(k)),
      qator_(std::move(qator)),
      nusxa_(nusxa),
      x11_(x11),
      standartHotKey_(HotKeyConfig::standart(x11_)),
      app_(argc, argv),
      sozlamalar_(Yollar::sozlamalar()),
      nutqModeli_(nutqModeliQismlari(yuklashlar_.fon(), q_.tarmoqBormi)),
      tarjimaModeli_(tarjimaModeliQismlari(yuklashlar_.fon(), q_.tarmoqBormi)),
      taymer_(qtRejalashtiruvchi()),
      bandlik_(Clock::system()),
      whisper_(q_.koprik, q_.nomzodlar, Whisper::ipSoni(Whisper::faolProtsessorlar())),
      statistika_(build::kStatsHost, sozlamalar_, Clock::system(), std::string(Tizim::arxitektura()),
                  Tizim::osMatni()),
      tarix_(Yollar::diktovkaTarixi()),
      tarjimon_(tarjimonQismlari()),
      native_(nativeInputYasa(sozlamalar_)),
      inserter_(taymer_, &X11Typist::open, x11_, sozlamalar_,
                {.wayland = waylandSession(), .native = native_.get(), .keyboardOnXWindow = xFocusCheck()}),
      overlay_(taymer_),
      ishchilar_(uzunIshlar_.fon()),
      hujjatlar_(Yollar::hujjatlar(), hujjatFayliniYoz, Clock::system()),
      ishQismlari_(ishQismlari()),
      amalIshi_(std::make_shared<LLMMijoz>(q_.tarmoqBormi),
                UlanishManbai{[this] { return LLMSozlama::tanlangan(sozlamalar_); },
                              [this] { return LLMSozlama::sozlanganKorinadi(sozlamalar_); },
                              [this] { return LLMSozlama::baseURL(sozlamalar_); },
                              [this] { return LLMSozlama::model(sozlamalar_); },
                              [this] { return LLMSozlama::joriyKalit(sozlamalar_); }},
                ishchilar_),
      portalHotKey_(portalHotKeyYasa()),
      hotKeyYollari_(hotKeyYollariQismlari()),
      ruxsatlar_(qtFon(), AudioDevices::micState, [this] { return inserter_.ishonchli(); },
                 [this] {
                   const HotKeyHolati h = hotKeyYollari_.holat();
                   const HotKeyConfig hk = HotKeyStore::load(sozlamalar_, standartHotKey_);
                   return TizimRuxsatlari::HotKeySozlari{hotKeyYetishmaydi(h),
                                                         hotKeyYordami(h, hotKeyYollari_.kompozitorQatori(hk))};
                 }),
      oyna_(qism("AsosiyOynaQismlari", oynaQismlari())),
      yangilashOynasi_([this] { return bandlik_.diktovka.faol(); }, brauzerdaOch),
      yangilovchi_(qism("Yangilovchi::Qismlari", yangilovchiQismlari(q_.yangilanish, yuklashlar_.fon(), sozlamalar_))) {
  // Work posted before this point waits in the main queue and runs once the loop does.
  installQtMainQueue();
  QApplication::setApplicationName("Zarvo");
  QApplication::setWindowIcon(ilovaBelgisi());
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::installTranslator(&qtMatnlari_);
  yorugKorinishniOrnat();
  quitOnTerminationSignals([this] { xUzildi("Zarvo'ning ulanishida"); });
  // After the QApplication: Qt sets Xlib's process-wide I/O handler as it starts.
  watchX11ConnectionLoss(&reportXConnectionLost);
  if (auto* x = app_.nativeInterface<QNativeInterface::QX11Application>()) keepOnX11ConnectionLoss(x->display());
  qtXUlanishiUzilganda([this] { xUzildi("Qt'ning ulanishida"); });
  ctrlQBilanChiq(ilovadanChiq);
  openContextMenusWithShiftF10();

  tarjimon_.ulanish.statistika = [this](std::int64_t belgi, double ishlov_s, const std::string& natija) {
    statistika_.amalYubor("tarjima", std::nullopt, belgi, ishlov_s, std::string(Statistika::sttBackend), natija);
  };
  // Asked once now, off the main thread, so that the windows open with an answer; they ask again
  // while they are shown.
  ruxsatlar_.yangila();
  yangilovchiniUla();
}

Ilova::~Ilova() {
  // Members go in reverse; a translation still running stops before its next sentence, so that the
  // translator's queue is not held up by a whole text.
  tarjimon_.bekorQil();
}

// The sections' makers run once the window needs them, when every member they reach is built.
AsosiyOynaQismlari Ilova::oynaQismlari() {
  AsosiyOynaQismlari q;
  q.taymer = taymer_;
  q.sozlamalar = &sozlamalar_;
  q.standartHotKey = standartHotKey_;
  BolimYasovchilar& b = q.bolimlar;
  b.diktovka = [this](QWidget* ota) -> DiktovkaBolimi* {
    auto* vc = new DiktovkaVC(tarix_, ruxsatlar_, taymer_, Clock::system(), ota);
    const char* yol = std::getenv("PATH");
    const char* ishStoli = std::getenv("XDG_CURRENT_DESKTOP");
    if (auto b = tovushSozlamalariBuyrugi(yol ? yol : "", ishStoli ? ishStoli : "")) {
      vc->tovushSozlamalari = [b = std::move(*b)] {
        QStringList argumentlar;
        for (std::size_t i = 1; i < b.size(); ++i) argumentlar << QString::fromStdString(b[i]);
        return QProcess::startDetached(QString::fromStdString(b.front()), argumentlar);
      };
    }
    return vc;
  };
  b.tarjima = [this](QWidget* ota) -> TarjimaBolimi* {
    return new TarjimaVC({std::make_shared<TarjimonIjrochi>(tarjimon_),
                          [papka = tarjimaModeli_.papka] { return TarjimaModel::tayyormi(papka); }, &sozlamalar_},
                         ota);
  };
  q.tarjimaModeliYuklash = [this] { return std::make_unique<TarjimaModelYuklash>(tarjimaModeli_); };
  for (const auto& n : nutqModeli_.bosJoylar()) bosJoylar_.push_back("ModelDownloader::Qismlari." + n);
  for (const auto& n : tarjimaModeli_.bosJoylar()) bosJoylar_.push_back("TarjimaModelYuklash::Qismlari." + n);
  // The settings sheet is made at its first opening; its parts are gathered now, so that an empty
  // one stops the start.
  SozlamalarTizimi sozlamalar =
      sozlamalarTizimi(qtFon(), ishchilar_, ruxsatlar_, yangilovchi_, std::make_shared<const LLMMijoz>(q_.tarmoqBormi), sozlamalar_, x11_);
  sozlamalar.asosiy.hotKeyYollari = &hotKeyYollari_;
  bosJoylarniYoz("SozlamalarTizimi", sozlamalar.bosJoylar());
  b.sozlamalar = sozlamalarYasovchisi(std::move(sozlamalar));
  StudiyaQismlari studiya;
  studiya.modelTayyor = q_.modelTayyormi;
  studiya.ishlayapti = [this] { return bandlik_.studiya.ishlayapti(); };
  studiya.diktovkaFaol = [this] { return bandlik_.diktovka.faol(); };
  studiya.aiSozlangan = [this] { return LLMSozlama::sozlanganKorinadi(sozlamalar_); };
  studiya.ishBoshla = [this](const std::filesystem::path& fayl, IshQollari qollar) -> std::function<void()> {
    auto ish = std::make_shared<TranskripsiyaIshi>(fayl, ishQismlari_);
    ish->onProgress = std::move(qollar.progress);
    ish->onTayyor = std::move(qollar.tayyor);
    ish->onXato = std::move(qollar.xato);
    ish->boshla();
    return [ish] { ish->bekorQil(); };
  };
  studiya.amalBajar = [this](const Amal& amal, const std::string& matn, AmalIshi::MatnFn delta,
                             AmalIshi::MatnFn tayyor, AmalIshi::XatoFn xato) {
    return amalIshi_.bajar(amal, matn, std::move(delta), std::move(tayyor), std::move(xato));
  };
  studiyaDialoglari(studiya);
  studiya.tarjimaMaqsadi = [this] { return sozlamalar_.text(TarjimaVC::maqsadKalit); };
  studiya.ombor = &hujjatlar_;
  for (const auto& n : studiya.bosJoylar()) bosJoylar_.push_back("StudiyaQismlari." + n);
  for (const auto& n : ishQismlari_.bosJoylar()) bosJoylar_.push_back("TranskripsiyaIshi::Qismlari." + n);
  b.studiya = [studiya = std::move(studiya)](QWidget* ota) -> StudiyaBolimi* { return new StudiyaVC(studiya, ota); };
  return q;
}

TranskripsiyaIshi::Qismlari Ilova::ishQismlari() {
  TranskripsiyaIshi::Qismlari m;
  m.tani = [this](std::vector<float> s, std::function<void(int)> p, std::function<bool()> b) {
    return whisper_.transcribeSegments(std::move(s), std::move(p), std::move(b));
  };
  m.band = &bandlik_.studiya;
  // A studio job's record has the same shape as a dictation's.
  m.statistika = [this](double ovoz_s, double ishlov_s, const std::string& natija) {
    statistika_.amalYubor("stt", ovoz_s, std::nullopt, ishlov_s, std::string(Statistika::sttBackend), natija);
  };
  m.apostrof = [this] { return Prefs::apostrof(sozlamalar_); };
  m.soat = &Clock::system();
  m.ishchilar = &ishchilar_;
  m.ombor = &hujjatlar_;
  return m;
}

// Joins the update controller to the busy state, the windows and the overlay of this process.
void Ilova::yangilovchiniUla() {
  auto& u = yangilovchi_.ulanish;
  u.haydovchi = &yangilashOynasi_;
  u.diktovkaFaol = [this] { return bandlik_.diktovka.faol(); };
  u.oxirgiFaollik = [this] { return bandlik_.diktovka.oxirgiFaollik(); };
  u.studiyaIshlayapti = [this] { return bandlik_.studiya.ishlayapti(); };
  u.tarjimaBand = [this] { return tarjimon_.band(); };
  u.modalOchiq = [] { return QApplication::activeModalWidget() != nullptr; };
  u.overlay = [this](const std::string& matn, double soniya) { overlay_.vaqtincha(matn, soniya); };
  u.bannerBor = [this](BannerXabar x) { oyna_.yangilanishBor(std::move(x)); };
  u.bannerYoq = [this] { oyna_.yangilanishYoq(); };
  u.manzilniOch = brauzerdaOch;
}

// Whether the chosen provider has a key is learned off the main thread, which only reads the answer;
// the windows that show the AI actions ask again once it is known.
void Ilova::kalitniBil() {
  ishchilar_.run(
      [this] {
        LLMSozlama::joriyKalit(sozlamalar_);
        postToMain([] { NotificationCenter::shared().post(llmSozlamaSaqlandi); });
      },
      nullptr);
}

void Ilova::bosJoylarniYoz(const char* qism, const std::vector<std::string>& bos) {
  for (const auto& n : bos) bosJoylar_.push_back(std::string(qism) + "." + n);
}

Tarjimon::Qismlari Ilova::tarjimonQismlari() {
  Tarjimon::Qismlari q{std::make_shared<TarjimaBridgeKoprigi>(), &bandlik_.tarjima,
                      [papka = tarjimaModeli_.papka] { return papka; }, taymer_, &Clock::system()};
  bosJoylarniYoz("Tarjimon::Qismlari", q.bosJoylar());
  return qism("Tarjimon::Qismlari", std::move(q));
}

// The download window is made at its first use; its success resumes the launch.
void Ilova::modelOynasiniKorsat() {
  if (!modelOynasi_) {
    modelOynasi_ = std::make_unique<DownloadSheet>(DownloadSheet::speechModel(nutqModeli_.model.hajm),
                                                   [this] { return std::make_unique<ModelDownloader>(nutqModeli_); });
    modelOynasi_->onEnd = [this](bool ok) {
      if (ok && delegate_) delegate_->modelTayyor();
    };
  }
  modelOynasi_->show();
}

HotKeyYollari::Qismlari Ilova::hotKeyYollariQismlari() {
  HotKeyYollari::Qismlari q;
  q.wayland = waylandSession();
  q.gnome = gnomeSessiyasi(std::getenv("XDG_CURRENT_DESKTOP"));
  q.fon = qtFon();
  q.keysymNomi = [this](const HotKeyConfig& hk) { return keysymName(x11KeysymOfKeycode(x11_, hk.keyCode)); };
  q.dastur = LoginItem::dasturYoli();
  q.sozlamalar = &sozlamalar_;
  if (portalHotKey_) q.portal = [this] { return portalHotKey_->state(); };
  bosJoylarniYoz("HotKeyYollari::Qismlari", q.bosJoylar());
  return q;
}

DiktovkaQismlari Ilova::diktovkaQismlari() {
  DiktovkaQismlari q;
  q.mikrofon = recorderMikrofon(pulseMikrofon(), taymer_, sozlamalar_);
  q.dvigatel = whisperDvigateli(whisper_);
  q.taymer = taymer_;
  q.fon = qtFon();
  q.overlay = &overlay_;
  q.soat = &Clock::system();
  q.sozlamalar = &sozlamalar_;
  q.standartHotKey = standartHotKey_;
  q.band = &bandlik_;
  q.tarix = &tarix_;
  q.saqlanmaganPapka = Yollar::saqlanmagan();
  q.modelTayyormi = q_.modelTayyormi;
  q.insert = [this](const std::string& matn, std::function<void(Inserter::Oqibat)> tugadi) {
    return inserter_.insert(matn, std::move(tugadi));
  };
  q.clipboardgaYoz = [](const std::string& matn) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(matn));
  };
  q.statistika = [this](double ovoz_s, double ishlov_s, const std::string& natija) {
    statistika_.amalYubor("stt", ovoz_s, std::nullopt, ishlov_s, std::string(Statistika::sttBackend), natija);
  };
  q.oyna.korsatYozish = [this] { oyna_.korsat(Bolim::yozish); };
  q.oyna.diktovkaHolati = [this](bool yozilyapti) { oyna_.diktovkaHolati(yozilyapti); };
  // A section not made yet reads the history when it is first shown.
  q.oyna.tarixgaQoshildi = [this](const DiktovkaYozuvi& y) {
    if (DiktovkaBolimi* d = oyna_.diktovka()) d->yozuvQoshildi(y);
  };
  q.oyna.tarixYozilmadi = [this] {
    if (DiktovkaBolimi* d = oyna_.diktovka()) d->tarixYozilmadi();
  };
  q.oyna.faolOynaBor = faolOynaBor;
  q.modelYuklashKorsat = [this] { modelOynasiniKorsat(); };
  q.bloklanganmi = [this] { return yangilovchi_.bloklanganmi(); };
  return q;
}

AppDelegate::Qismlari Ilova::delegateQismlari() {
  AppDelegate::Qismlari q;
  q.tray = &StatusMenyu::yarat;
  q.hotkey = [this](std::function<void()> bosildi) {
    return std::make_unique<HotKey>(std::move(bosildi), &X11KeyGrab::open, sozlamalar_, standartHotKey_);
  };
  if (!LoginItem::yigishdanmi()) q.login = LoginItem::joriy();
  q.sozlamalar = &sozlamalar_;
  q.standartHotKey = standartHotKey_;
  q.overlay = &overlay_;
  q.korsatYozish = [this] { oyna_.korsat(Bolim::yozish); };
  q.oldingaChiqar = [this] { oyna_.oldingaChiqar(); };
  q.studiyagaFayl = [this](const std::filesystem::path& f) { oyna_.studiyagaFayl(f); };
  q.hotkeyniOrnat = [this](const HotKeyConfig& c) { oyna_.hotkeyniOrnat(c); };
  q.modelTayyormi = q_.modelTayyormi;
  q.modelYoli = [store = ilovaModelStore()] { return store.existingPath(); };
  q.modelYuklashKorsat = [this] { modelOynasiniKorsat(); };
  // Made at the first notice, on the main thread, once the event loop runs.
  q.bildirishnoma = [notifier = std::shared_ptr<DesktopNotifier>()](const std::string& sarlavha,
                                                                   const std::string& matn) mutable {
    if (!notifier) notifier = std::make_shared<DesktopNotifier>();
    notifier->notify(sarlavha, matn);
  };
  q.arxitektura = std::string(Tizim::arxitektura());
  q.osMatni = Tizim::osMatni();
  return q;
}

int Ilova::ishla(std::function<void(int)> xUzilganda) {
  xUzilganda_ = std::move(xUzilganda);
  bosJoylarniYoz("KirishQismlari", q_.bosJoylar());
  bosJoylarniYoz("Yangilovchi::Ulanish", yangilovchi_.ulanish.bosJoylar());
  DiktovkaQismlari dq = qism("DiktovkaQismlari", diktovkaQismlari());
  bosJoylarniYoz("DiktovkaQismlari", dq.bosJoylar());
  AppDelegate::Qismlari aq = delegateQismlari();
  bosJoylarniYoz("AppDelegate::Qismlari", aq.bosJoylar());
  if (!bosJoylar_.empty()) return bosJoylarniAyt(bosJoylar_);

  // Saves and writes killed midway left their hidden folders and temporaries; no other copy of ours
  // writes now.
  hujjatlar_.qoldiqlarniTozala();
  davr_ = std::make_unique<DiktovkaDavri>(std::move(dq));
  delegate_ = std::make_unique<AppDelegate>(*davr_, std::move(aq), qator_);
  oyna_.diktovkaAmallari = delegate_->amallar();
  // The portal's presses take the toggle of the X grab and of "zarvo --toggle".
  if (portalHotKey_) portalHotKey_->ulanish.pressed = oyna_.diktovkaAmallari.toggle;
  oyna_.onHotkeySaqlandi = [this](const HotKeyConfig& c) {
    if (!delegate_->hotkeySaqlandi(c)) return false;
    hotKeyYollari_.tugmaOzgardi(c);
    return true;
  };
  nusxa_.tingla([this](NusxaSorovi s) {
    if (s.toggle) hotKeyYollari_.toggleKeldi();
    delegate_->nusxaSorovi(s);
  });
  // The start-up sequence, on the first turn of the event loop (the tray icon needs it).
  QMetaObject::invokeMethod(
      &app_,
      [this] {
        VumraLog::write(delegate_->ishgaTushishQatori());
        nutqKutubxonasiniSozla(*q_.koprik);
        qtFon()([papka = Yollar::saqlanmagan()] { SaqlanmaganOvoz::tozala(papka, Clock::system().wall()); });
        delegate_->trayniOch();
        delegate_->hotkeyniOch();
        if (portalHotKey_) portalHotKey_->bind(hotKeyYollari_.portalgaTugma(delegate_->hkConfig()));
        if (!LoginItem::yigishdanmi()) LoginItem::joriy().eskiRoyxatdanKochir();
        statistika_.pingYubor();
        kalitniBil();
        yangilovchi_.boshla();
        if (q_.modelTayyormi()) delegate_->startOnboardingIfNeeded();
        else modelOynasiniKorsat();
        // Files given on the command line are opened as a newer copy's would be.
        if (!qator_.fayllar.empty()) delegate_->fayllarniOch(qator_.fayllar);
      },
      Qt::QueuedConnection);
  return yakunla(QApplication::exec());
}

int Ilova::yakunla(int rc) {
  // Whichever way the quit came (the menus, the tray, a signal, the X server gone), a recording
  // still running is kept for a later retry.
  if (davr_) davr_->chiqishdaSaqla();
  // While we still own the clipboard: the user's copy goes back before anything is taken down.
  inserter_.tiklashniYakunla();
  // Each window hands over what it holds (a text edit, a changed setting) while the workers and
  // stores it hands it to still take work.
  for (QWidget* oyna : QApplication::topLevelWidgets()) oyna->hide();
  // Nothing a worker uses may go before it has returned. The main queue no longer runs, so what
  // they post now never runs. A worker may be waiting on the keyring: a key handed over just now
  // still gets its moment to be stored, then the keyring lets every caller go.
  ishchilar_.stop();
  Kalitlar::muddatniQisqartir(kKalitlarKutishi);
  ishchilar_.join();
  Kalitlar::toxtat();
  return rc;
}

// The loop does not come back: Qt would end the process from inside it, so the quit runs from here.
void Ilova::xUzildi(const char* qaysi) {
  if (!xUzilganda_) return;
  VumraLog::write(std::string("X server bilan aloqa uzildi (") + qaysi + ") — Zarvo yopilmoqda");
  auto tugat = std::exchange(xUzilganda_, nullptr);
  tugat(yakunla(0));
}

}  // namespace zarvo
