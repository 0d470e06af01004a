#include "app/diktovka_qismlari.h"

#include "engine/whisper.h"

namespace zarvo {
namespace {

class RecorderMikrofon final : public Mikrofon {
 public:
  RecorderMikrofon(std::shared_ptr<MikrofonManbai> manba, Rejalashtiruvchi taymer)
      : rec_(std::move(manba), std::move(taymer)) {}
  void start(std::function<void(Recorder::Natija)> done) override { rec_.start(std::move(done)); }
  std::vector<float> stop() override { return rec_.stop(); }
  bool isRecording() const override { return rec_.isRecording(); }

 private:
  Recorder rec_;
};

class WhisperDvigateli final : public NutqDvigateli {
 public:
  explicit WhisperDvigateli(Whisper& w) : w_(w) {}
  void transcribe(std::vector<float> samples, std::function<void(std::string)> done,
                  std::function<void(std::string)> fail) override {
    w_.transcribe(std::move(samples), std::move(done), std::move(fail));
  }
  void unload() override { w_.unload(); }

 private:
  Whisper& w_;
};

}  // namespace

std::vector<std::string> DiktovkaQismlari::bosJoylar() const {
  std::vector<std::string> bos;
  auto tekshir = [&bos](bool bor, const char* nom) {
    if (!bor) bos.emplace_back(nom);
  };
  tekshir(mikrofon != nullptr, "mikrofon");
  tekshir(dvigatel != nullptr, "dvigatel");
  tekshir(bool(taymer), "taymer");
  tekshir(bool(fon), "fon");
  tekshir(overlay != nullptr, "overlay");
  tekshir(bool(tray), "tray");
  tekshir(bool(hotkey), "hotkey");
  tekshir(soat != nullptr, "soat");
  tekshir(band != nullptr, "band");
  tekshir(tarix != nullptr, "tarix");
  tekshir(!saqlanmaganPapka.empty(), "saqlanmaganPapka");
  tekshir(bool(modelTayyormi), "modelTayyormi");
  tekshir(bool(insert), "insert");
  tekshir(bool(clipboardgaYoz), "clipboardgaYoz");
  tekshir(bool(statistika), "statistika");
  tekshir(bool(oyna.korsatYozish), "oyna.korsatYozish");
  tekshir(bool(oyna.oldingaChiqar), "oyna.oldingaChiqar");
  tekshir(bool(oyna.studiyagaFayl), "oyna.studiyagaFayl");
  tekshir(bool(oyna.diktovkaHolati), "oyna.diktovkaHolati");
  tekshir(bool(oyna.hotkeyniOrnat), "oyna.hotkeyniOrnat");
  tekshir(bool(oyna.faolOynaBor), "oyna.faolOynaBor");
  tekshir(bool(modelYuklashKorsat), "modelYuklashKorsat");
  tekshir(bool(bloklanganmi), "bloklanganmi");
  return bos;
}

std::unique_ptr<Mikrofon> recorderMikrofon(std::shared_ptr<MikrofonManbai> manba, Rejalashtiruvchi taymer) {
  return std::make_unique<RecorderMikrofon>(std::move(manba), std::move(taymer));
}
std::shared_ptr<NutqDvigateli> whisperDvigateli(Whisper& w) { return std::make_shared<WhisperDvigateli>(w); }

}  // namespace zarvo
