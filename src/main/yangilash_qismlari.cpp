/*
 * Builds the part sets of the update controller and of the updater from the same feed, key and
 * server settings, plus build constants and platform functions. The controller's set carries a
 * factory that calls linuxUpdaterQismlari() when it is invoked, so the updater's parts are
 * gathered at that moment. sozlamalar is held by address and must outlive the use of the
 * controller's set.
 */
#include "main/yangilash_qismlari.h"

#include "build_info.h"
#include "core/clock.h"
#include "core/tizim.h"
#include "core/yollar.h"
#include "platform/dbus/logind_uygonish.h"
#include "platform/network_presence.h"
#include "platform/qayta_ishga_tushirish.h"
#include "platform/qt/qt_ilova.h"
#include "platform/qt/qt_taymer.h"
#include "update/imzo.h"

namespace zarvo {

namespace {

// Strips every trailing slash, so "host//" becomes "host" and "/" becomes empty.
std::string kelibChiqish(const char* sozlangan) {
  std::string s = sozlangan;
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

YangilanishManbai YangilanishManbai::qurilishdan() {
  return {build::kUpdateFeed, build::kUpdatePublicKey,
          {kelibChiqish(build::kDownloadHost), kelibChiqish(build::kStatsHost)}};
}

Yangilovchi::Qismlari yangilovchiQismlari(const YangilanishManbai& manba, FonIsh uzunFon, Defaults& sozlamalar) {
  Yangilovchi::Qismlari s;
  s.sozlamalar = &sozlamalar;
  s.soat = &Clock::system();
  s.rejalashtir = qtRejalashtiruvchi();
  s.joriyVersiya = *build::kVersion ? build::kVersion : "0.0.0";
  s.feedManzili = manba.feed;
  s.ochiqKalit = manba.ochiqKalit;
  s.serverlar = manba.serverlar;
  s.saytManzili = build::kWebsite;
  s.uygonishniKuzat = uygonishdaBajar;
  // Copies manba and uzunFon, because the factory can run after the caller's manba is gone.
  s.updaterYarat = [manba, uzunFon](UpdateUserDriver& haydovchi,
                                    UpdaterDelegate& delegat) -> std::unique_ptr<Updater> {
    return std::make_unique<LinuxUpdater>(linuxUpdaterQismlari(manba, uzunFon), haydovchi, delegat);
  };
  return s;
}

LinuxUpdater::Qismlari linuxUpdaterQismlari(const YangilanishManbai& manba, FonIsh uzunFon) {
  LinuxUpdater::Qismlari s;
  s.feedManzili = manba.feed;
  // The updater gets the decoded key, while the controller's set keeps the Base64 text.
  s.ochiqKalit = qatiyBase64(manba.ochiqKalit).value_or("");
  s.joriyVersiya = *build::kVersion ? build::kVersion : "0.0.0";
  s.arxitektura = std::string(Tizim::arxitektura());
  s.joylashuv = OrnatishJoylashuvi::dasturdan(Yollar::dastur());
  s.serverlar = manba.serverlar;
  s.chiqish = ilovadanChiq;
  s.chiqishdaBajar = zarvo::chiqishdaBajar;
  s.qaytaOch = chiqqachIshgaTushir;
  s.fon = std::move(uzunFon);
  s.soat = &Clock::system();
  s.tarmoqBormi = [] { return hasNetwork(); };
  return s;
}

}  // namespace zarvo
