#include "main/kirish.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QProcess>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "ai/amal_ishi.h"
#include "ai/llm_sozlama.h"
#include "app/app_delegate.h"
#include "app/ctrl_q.h"
#include "app/diktovka_band.h"
#include "app/diktovka_tarixi.h"
#include "app/inserter.h"
#include "app/ruxsatlar.h"
#include "app/single_instance.h"
#include "app/statistika.h"
#include "app/termination.h"
#include "core/atomic_file.h"
#include "core/bos_joylar.h"
#include "core/defaults.h"
#include "core/prefs.h"
#include "core/vumra_log.h"
#include "core/worker_group.h"
#include "core/yollar.h"
#include "engine/whisper.h"
#include "main/sozlamalar_tizimi.h"
#include "main/yangilash_sozlamasi.h"
#include "model/model_download_window.h"
#include "model/model_store.h"
#include "platform/tovush_sozlamalari.h"
#include "platform/x11/x11_display.h"
#include "platform/qt/qt_fon.h"
#include "platform/qt/qt_ilova.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/qt/qt_matnlari.h"
#include "platform/qt/qt_taymer.h"
#include "studio/transkripsiya_ishi.h"
#include "translation/tarjima_bridge_koprigi.h"
#include "translation/tarjima_model.h"
#include "translation/tarjimon.h"
#include "ui/asosiy_oyna.h"
#include "ui/diktovka_vc.h"
#include "ui/studiya_vc.h"
#include "ui/tarjima_vc.h"
#include "ui/yangilash_haydovchi.h"
#include "ui/yorug_korinish.h"
#include "update/yangilovchi.h"

namespace zarvo {
namespace {

constexpr const char* kXYoqUz =
    "Zarvo X11 sessiyasida ishlaydi: X displeyi topilmadi (DISPLAY boʻsh yoki X serveriga ulanib boʻlmadi).";
constexpr const char* kXYoqEn = "Zarvo needs an X11 session: no X display (DISPLAY is unset or the X server is unreachable).";

// Whether the user is looking at one of our own titled windows (the overlay is a tooltip).
bool faolOynaBor() {
  return QGuiApplication::applicationState() == Qt::ApplicationActive && AsosiyOyna::titliOynaKorinadi();
}

}  // namespace

void brauzerdaOch(const std::string& manzil) { QDesktopServices::openUrl(QUrl(QString::fromStdString(manzil))); }

// Joins the update controller to the busy state, the windows and the overlay of this process.
void yangilovchiniUla(YangilashHaydovchi& haydovchi, AsosiyOyna& oyna, AppDelegate*& delegateP) {
  auto& u = Yangilovchi::birgalik().ulanish;
  u.haydovchi = &haydovchi;
  // A paste waiting to give the user's clipboard back is part of the dictation.
  u.diktovkaFaol = [] { return DiktovkaBand::birgalik().faol() || Inserter::tiklashKutilyapti(); };
  u.oxirgiFaollik = [] { return DiktovkaBand::birgalik().oxirgiFaollik(); };
  u.studiyaIshlayapti = [] { return TranskripsiyaIshi::ishlayapti(); };
  u.tarjimaBand = [] { return Tarjimon::shared().band(); };
  u.modalOchiq = [] { return QApplication::activeModalWidget() != nullptr; };
  u.overlay = [&delegateP](const std::string& matn, double soniya) {
    if (delegateP) delegateP->overlay.vaqtincha(matn, soniya);
  };
  u.bannerBor = [&oyna](BannerXabar x) { oyna.yangilanishBor(std::move(x)); };
  u.bannerYoq = [&oyna] { oyna.yangilanishYoq(); };
  u.manzilniOch = brauzerdaOch;
}

int kirish(int argc, char** argv, KirishQismlari k) {
  // Qt would abort without an X server, leaving its own text and our lock behind.
  if (!X11Display::open()) {
    VumraLog::write(kXYoqUz);
    std::fprintf(stderr, "%s\n%s\n", kXYoqUz, kXYoqEn);
    return 1;
  }
  const BuyruqQatori qator = BuyruqQatori::tahlil(argc, argv);
  YagonaNusxa nusxa(Yollar::ishVaqti());
  if (nusxa.ortiqchaNusxaChiqsin(qator)) return 0;
  // Writes killed midway left their temporary copies; no other copy of ours writes now.
  for (const auto& fayl : {Yollar::diktovkaTarixi(), Yollar::sozlamalar(), Yollar::autostart()}) {
    removeStaleTemporaries(fayl);
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("Zarvo");
  QApplication::setQuitOnLastWindowClosed(false);
  QtMatnlari qtMatnlari;
  QApplication::installTranslator(&qtMatnlari);
  yorugKorinishniOrnat();
  installQtMainQueue();
  quitOnTerminationSignals();
  ctrlQBilanChiq(ilovadanChiq);

  const Rejalashtiruvchi taymer = qtRejalashtiruvchi();
  Yangilovchi::ornat(yangilovchiSozlamasi());
  Tarjimon::ornat({bridgeKoprigi(), TarjimaModel::papka, taymer});
  AsosiyOyna& oyna = AsosiyOyna::birgalik();
  oyna.qismlar.taymer = taymer;
  // Asked once now, off the main thread, so that the windows open with an answer; they ask again
  // while they are shown.
  TizimRuxsatlari ruxsatlar(qtFon());
  ruxsatlar.yangila();
  oyna.qismlar.bolimlar.diktovka = [&ruxsatlar, taymer](QWidget* ota) -> DiktovkaBolimi* {
    auto* vc = new DiktovkaVC(DiktovkaTarixi::birgalik(), ruxsatlar, taymer, Clock::system(), ota);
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
  oyna.qismlar.bolimlar.tarjima = [](QWidget* ota) -> TarjimaBolimi* {
    return new TarjimaVC({std::make_shared<TarjimonIjrochi>(Tarjimon::shared())}, ota);
  };
  // The settings sheet is made at its first opening; its parts are gathered now, so that an empty
  // one stops the start.
  SozlamalarTizimi sozlamalar =
      sozlamalarTizimi(qtFon(), ruxsatlar, Yangilovchi::birgalik(), std::make_shared<const LLMMijoz>());
  const std::vector<std::string> sozlamalarBos = sozlamalar.bosJoylar();
  oyna.qismlar.bolimlar.sozlamalar = sozlamalarYasovchisi(std::move(sozlamalar));
  DiktovkaQismlari q;
  q.mikrofon = recorderMikrofon(pulseMikrofon(), taymer);
  q.dvigatel = std::move(k.dvigatel);
  q.taymer = taymer;
  q.fon = qtFon();
  q.overlayTaymeri = taymer;
  q.soat = &Clock::system();
  q.band = &DiktovkaBand::birgalik();
  q.tarix = &DiktovkaTarixi::birgalik();
  q.saqlanmaganPapka = Yollar::saqlanmagan();
  q.modelTayyormi = k.modelTayyormi ? std::move(k.modelTayyormi) : [] { return ModelStore::isReady(); };
  q.insert = [taymer](const std::string& matn, std::function<void(Inserter::Oqibat)> tugadi) {
    return Inserter::insert(matn, taymer, std::move(tugadi));
  };
  q.clipboardgaYoz = [](const std::string& matn) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(matn));
  };
  q.statistika = [](double ovoz_s, double ishlov_s, const std::string& natija) {
    Statistika::birgalik().amalYubor("stt", ovoz_s, std::nullopt, ishlov_s, std::string(Statistika::sttBackend),
                                     natija);
  };

  // The studio's file jobs and AI actions run for minutes; they are stopped and joined at quit.
  QtLongJobPool uzunIshlar;
  WorkerGroup ishchilar(uzunIshlar.fon());
  TranskripsiyaIshi::Muhit ishMuhiti;
  ishMuhiti.tani = k.studiyaTani ? std::move(k.studiyaTani)
                                 : [](std::vector<float> s, std::function<void(int)> p, std::function<bool()> b,
                                      std::function<void(Segmentlar)> t) {
                                     Whisper::shared().transcribeSegments(std::move(s), std::move(p), std::move(b),
                                                                          std::move(t));
                                   };
  ishMuhiti.band =
      k.studiyaBand ? std::move(k.studiyaBand) : [](bool qiymat) { Whisper::shared().setBand(qiymat); };
  // A studio job's record has the same shape as a dictation's.
  ishMuhiti.statistika = q.statistika;
  ishMuhiti.apostrof = [] { return Prefs::apostrof(); };
  ishMuhiti.soat = &Clock::system();
  ishMuhiti.ishchilar = &ishchilar;
  const AmalIshi amalIshi(std::make_shared<LLMMijoz>(),
                          UlanishManbai{&LLMSozlama::tanlangan, &LLMSozlama::sozlanganmi, &LLMSozlama::baseURL,
                                        &LLMSozlama::model, &LLMSozlama::joriyKalit},
                          ishchilar);
  StudiyaMuhit studiya;
  studiya.modelTayyor = q.modelTayyormi;
  studiya.ishlayapti = &TranskripsiyaIshi::ishlayapti;
  studiya.diktovkaFaol = [] { return DiktovkaBand::birgalik().faol(); };
  studiya.aiSozlangan = &LLMSozlama::sozlanganmi;
  studiya.ishBoshla = [&ishMuhiti](const std::filesystem::path& url, IshQollari qollar) -> std::function<void()> {
    auto ish = std::make_shared<TranskripsiyaIshi>(url, ishMuhiti);
    ish->onProgress = std::move(qollar.progress);
    ish->onTayyor = std::move(qollar.tayyor);
    ish->onXato = std::move(qollar.xato);
    ish->boshla();
    return [ish] { ish->bekorQil(); };
  };
  studiya.amalBajar = [&amalIshi](const Amal& amal, const std::string& matn, AmalIshi::MatnFn delta,
                                  AmalIshi::MatnFn tayyor, AmalIshi::XatoFn xato) {
    return amalIshi.bajar(amal, matn, std::move(delta), std::move(tayyor), std::move(xato));
  };
  studiyaDialoglari(studiya);
  studiya.tarjimaMaqsadi = [] { return Defaults::standard().text("tr.maqsad"); };
  oyna.qismlar.bolimlar.studiya = [&studiya](QWidget* ota) -> StudiyaBolimi* { return new StudiyaVC(studiya, ota); };
  q.oyna.korsatYozish = [&oyna] { oyna.korsat(Bolim::yozish); };
  q.oyna.oldingaChiqar = [&oyna] { oyna.oldingaChiqar(); };
  q.oyna.studiyagaFayl = [&oyna](const std::filesystem::path& f) { oyna.studiyagaFayl(f); };
  q.oyna.diktovkaHolati = [&oyna](bool yozilyapti) { oyna.diktovkaHolati(yozilyapti); };
  q.oyna.hotkeyniOrnat = [&oyna](const HotKeyConfig& k) { oyna.hotkeyniOrnat(k); };
  q.oyna.faolOynaBor = faolOynaBor;
  // The download window is made at its first use; its success resumes the launch.
  std::unique_ptr<ModelDownloadWindow> modelOynasi;
  AppDelegate* delegateP = nullptr;
  q.modelYuklashKorsat = [&modelOynasi, &delegateP] {
    if (!modelOynasi) {
      modelOynasi = std::make_unique<ModelDownloadWindow>();
      modelOynasi->onReady = [&delegateP] {
        if (delegateP) delegateP->modelTayyor();
      };
    }
    modelOynasi->show();
  };

  Tarjimon::shared().ulanish.statistika = [](std::int64_t belgi, double ishlov_s, const std::string& natija) {
    Statistika::birgalik().amalYubor("tarjima", std::nullopt, belgi, ishlov_s, std::string(Statistika::sttBackend),
                                     natija);
  };

  YangilashHaydovchi yangilashOynasi({}, brauzerdaOch);
  yangilovchiniUla(yangilashOynasi, oyna, delegateP);
  q.yangilovchiBoshla = [] { Yangilovchi::birgalik().boshla(); };
  q.bloklanganmi = [] { return Yangilovchi::birgalik().bloklanganmi(); };

  const std::pair<const char*, std::vector<std::string>> qismlar[] = {
      {"DiktovkaQismlari", q.bosJoylar()},
      {"SozlamalarTizimi", sozlamalarBos},
      {"TranskripsiyaIshi::Muhit", ishMuhiti.bosJoylar()},
      {"StudiyaMuhit", studiya.bosJoylar()}};
  for (const auto& [tur, bos] : qismlar) {
    if (bos.empty()) continue;
    const std::string nomlar = bosJoylarMatni(bos);
    VumraLog::write("XATO: ishga tushirishda boʻsh joylar: " + nomlar);
    std::fprintf(stderr, "zarvo: %s: %s\n", tur, nomlar.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
  }

  int rc;
  {
    AppDelegate delegate(std::move(q), qator);
    delegateP = &delegate;
    oyna.onDiktovka = [&delegate] { delegate.toggle(); };
    oyna.onHotkeySaqlandi = [&delegate](const HotKeyConfig& c) { return delegate.hotkeySaqlandi(c); };
    nusxa.tingla([&delegate](NusxaSorovi s) { delegate.nusxaSorovi(s); });
    QMetaObject::invokeMethod(&app, [&delegate] { delegate.ishgaTushir(); }, Qt::QueuedConnection);
    rc = app.exec();
    // Quit from the tray, SIGTERM and an update install all end here, while we still own the
    // clipboard: the user's copy goes back before the process ends.
    Inserter::tiklashniYakunla();
    // Nothing a worker still uses may go before it has returned. The main queue no longer runs, so
    // what they post now never runs.
    ishchilar.stop();
    ishchilar.join();
    oyna.onDiktovka = nullptr;
    oyna.onHotkeySaqlandi = nullptr;
    delegateP = nullptr;
  }
  VumraLog::write("Zarvo yopildi");
  // The shared main window is a static that would outlive the QApplication; the process ends here,
  // as quitting needs no clean-up beyond what is done above.
  std::fflush(nullptr);
  std::_Exit(rc);
}

}  // namespace zarvo
