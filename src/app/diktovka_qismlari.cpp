#include "app/diktovka_qismlari.h"

#include "engine/whisper.h"

namespace zarvo {
namespace {

class RecorderMikrofon final : public Mikrofon {
 public:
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
  bool band() const override { return w_.band(); }

 private:
  Whisper& w_;
};

}  // namespace

std::unique_ptr<Mikrofon> recorderMikrofon() { return std::make_unique<RecorderMikrofon>(); }
std::shared_ptr<NutqDvigateli> whisperDvigateli() { return whisperDvigateli(Whisper::shared()); }
std::shared_ptr<NutqDvigateli> whisperDvigateli(Whisper& w) { return std::make_shared<WhisperDvigateli>(w); }

}  // namespace zarvo
