/*
 * Adapts the real recorder and speech engine to the interfaces the dictation cycle uses, and lists
 * the parts left unfilled in a set. The adapters forward calls unchanged, so threading and
 * callback rules are those of the wrapped objects. The two factory functions are the way to obtain
 * the adapters, whose classes stay private here.
 */
#include "app/diktovka_qismlari.h"

#include "core/bos_joylar.h"
#include "engine/whisper.h"

namespace zarvo {
namespace {

// Owns its Recorder, so destroying the adapter ends the recorder as well.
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

// Only refers to the engine: destroying the adapter neither unloads nor destroys it.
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

// The names given here are the ones reported for empty parts, so they match the fields. The
// default hot key is a plain value with no null state, hence the explicit hasKey test. A newly
// added part needs its own entry here.
std::vector<std::string> DiktovkaQismlari::bosJoylar() const {
  return bosJoylariniTop(*this, joy("mikrofon", mikrofon), joy("dvigatel", dvigatel), joy("taymer", taymer),
                         joy("fon", fon), joy("overlay", overlay), joy("soat", soat), joy("sozlamalar", sozlamalar),
                         joy("standartHotKey", standartHotKey, &HotKeyConfig::hasKey), joy("band", band), joy("tarix", tarix),
                         joy("saqlanmaganPapka", saqlanmaganPapka), joy("modelTayyormi", modelTayyormi),
                         joy("insert", insert), joy("clipboardgaYoz", clipboardgaYoz), joy("statistika", statistika),
                         joy("oyna", oyna), joy("modelYuklashKorsat", modelYuklashKorsat),
                         joy("bloklanganmi", bloklanganmi));
}

// Checks the window's callbacks under their own names, by the same scheme as the outer set.
std::vector<std::string> OynaXizmatlari::bosJoylar() const {
  return bosJoylariniTop(*this, joy("korsatYozish", korsatYozish), joy("diktovkaHolati", diktovkaHolati),
                         joy("tarixgaQoshildi", tarixgaQoshildi), joy("tarixYozilmadi", tarixYozilmadi),
                         joy("faolOynaBor", faolOynaBor));
}

std::unique_ptr<Mikrofon> recorderMikrofon(std::shared_ptr<MikrofonManbai> manba, Rejalashtiruvchi taymer,
                                          const Defaults& sozlamalar) {
  return std::make_unique<RecorderMikrofon>(std::move(manba), std::move(taymer), sozlamalar);
}
// Shared ownership covers the adapter alone; holding the result does not keep w alive.
std::shared_ptr<NutqDvigateli> whisperDvigateli(Whisper& w) { return std::make_shared<WhisperDvigateli>(w); }

}  // namespace zarvo
