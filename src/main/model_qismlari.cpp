/*
 * Gathers the folders that may hold the speech model and the settings for downloading both models.
 * The speech download takes its target and partial file paths from the same kind of store that
 * looks models up, so the two agree on them. The network check and the workers come from the
 * caller and are moved in.
 */
#include "main/model_qismlari.h"

#include "build_info.h"
#include "core/yollar.h"
#include "translation/tarjima_model.h"

namespace zarvo {

ModelStore ilovaModelStore() {
  std::vector<ModelStore::Path> papkalar{Yollar::foydalanuvchiModellari(), Yollar::tizimModellari()};
  // The resource folder's path can be empty; it is then left out, giving three folders instead of
  // four, with eskiModellar still last.
  if (ModelStore::Path res = Yollar::resurslar(); !res.empty()) papkalar.push_back(std::move(res));
  papkalar.push_back(Yollar::eskiModellar());
  return ModelStore(std::move(papkalar));
}

ModelDownloader::Qismlari nutqModeliQismlari(FonIsh fon, std::function<bool()> online) {
  const ModelStore store = ilovaModelStore();
  ModelDownloader::Qismlari m;
  m.model = ModelTanlov::joriy();
  m.url = std::string(build::kDownloadHost) + ModelStore::yol;
  m.modelFayl = store.downloadedURL();
  m.partFayl = store.partURL();
  m.fon = std::move(fon);
  m.online = std::move(online);
  m.soat = &Clock::system();
  return m;
}

TarjimaModelYuklash::Qismlari tarjimaModeliQismlari(FonIsh fon, std::function<bool()> online) {
  TarjimaModelYuklash::Qismlari s;
  s.url = std::string(build::kDownloadHost) + TarjimaModelYuklash::yol;
  s.qollab = Yollar::qollab();
  s.papka = Yollar::tarjimaModeli();
  s.eskiPapka = Yollar::eskiTarjimaModeli();
  s.taxminiyBayt = TarjimaModel::taxminiyBayt;
  s.kerakliJoy = TarjimaModel::kerakliJoy;
  s.joyBormi = TarjimaModel::yetarliJoyBormi;
  s.fon = std::move(fon);
  s.soat = &Clock::system();
  s.tarmoqBormi = std::move(online);
  return s;
}

}  // namespace zarvo
