#include "app/diktovka_qismlari.h"

#include "core/bos_joylar.h"
#include "engine/whisper.h"

namespace zarvo {
namespace {

class RecorderMikrofon final : public Mikrofon {
 public:
  RecorderMikrofon(std::shared_ptr<MikrofonManbai> manba, Rejalashtiruvchi taymer, const Defaults& sozlamalar)
      : rec_(std::move(manba), std::move(taymer), sozlamalar) {}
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
  return emptySeams(*this, seam("mikrofon", mikrofon), seam("dvigatel", dvigatel), seam("taymer", taymer),
                    seam("fon", fon), seam("overlay", overlay), seam("soat", soat), seam("sozlamalar", sozlamalar),
                    seam("standartHotKey", standartHotKey, &HotKeyConfig::hasKey), seam("band", band), seam("tarix", tarix),
                    seam("saqlanmaganPapka", saqlanmaganPapka), seam("modelTayyormi", modelTayyormi),
                    seam("insert", insert), seam("clipboardgaYoz", clipboardgaYoz), seam("statistika", statistika),
                    seam("oyna", oyna), seam("modelYuklashKorsat", modelYuklashKorsat),
                    seam("bloklanganmi", bloklanganmi));
}

std::vector<std::string> OynaXizmatlari::bosJoylar() const {
  return emptySeams(*this, seam("korsatYozish", korsatYozish), seam("diktovkaHolati", diktovkaHolati),
                    seam("tarixgaQoshildi", tarixgaQoshildi), seam("tarixYozilmadi", tarixYozilmadi),
                    seam("faolOynaBor", faolOynaBor));
}

std::unique_ptr<Mikrofon> recorderMikrofon(std::shared_ptr<MikrofonManbai> manba, Rejalashtiruvchi taymer,
                                          const Defaults& sozlamalar) {
  return std::make_unique<RecorderMikrofon>(std::move(manba), std::move(taymer), sozlamalar);
}
std::shared_ptr<NutqDvigateli> whisperDvigateli(Whisper& w) { return std::make_shared<WhisperDvigateli>(w); }

}  // namespace zarvo
