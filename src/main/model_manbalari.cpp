/*
 * Fills the download settings of the speech and translation models from the build's host, the
 * application's paths and the model classes' own figures. Building them fetches nothing; the
 * caller's fon is moved in.
 */
#include "main/model_manbalari.h"

#include "build_info.h"
#include "core/yollar.h"
#include "platform/network_presence.h"
#include "translation/tarjima_model.h"

namespace zarvo {

ModelDownloader::Manba nutqModeliManbasi(FonIsh fon) {
  ModelDownloader::Manba m;
  m.model = ModelTanlov::joriy();
  m.url = std::string(build::kDownloadHost) + ModelStore::yol;
  m.modelFayl = ModelStore::downloadedURL();
  m.partFayl = ModelStore::partURL();
  m.fon = std::move(fon);
  // A lambda, so that the network is asked at each call and not once while the settings are built.
  m.online = [] { return hasNetwork(); };
  m.soat = &Clock::system();
  return m;
}

TarjimaModelYuklash::Sozlama tarjimaModeliSozlamasi(FonIsh fon) {
  TarjimaModelYuklash::Sozlama s;
  s.url = std::string(build::kDownloadHost) + TarjimaModelYuklash::yol;
  s.qollab = Yollar::qollab();
  s.papka = Yollar::tarjimaModeli();
  s.eskiPapka = Yollar::eskiTarjimaModeli();
  s.taxminiyBayt = TarjimaModel::taxminiyBayt;
  s.kerakliJoy = TarjimaModel::kerakliJoy;
  s.joyBormi = TarjimaModel::yetarliJoyBormi;
  s.fon = std::move(fon);
  s.soat = &Clock::system();
  s.online = [] { return hasNetwork(); };
  return s;
}

}  // namespace zarvo
