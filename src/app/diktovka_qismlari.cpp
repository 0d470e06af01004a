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
  void transcribe(std::vector<float> samples, std::function<void(std::string)> done,
                  std::function<void(std::string)> fail) override {
    Whisper::shared().transcribe(std::move(samples), std::move(done), std::move(fail));
  }
  void unload() override { Whisper::shared().unload(); }
  bool band() const override { return Whisper::shared().band(); }
};

}  // namespace

std::unique_ptr<Mikrofon> recorderMikrofon() { return std::make_unique<RecorderMikrofon>(); }
std::shared_ptr<NutqDvigateli> whisperDvigateli() { return std::make_shared<WhisperDvigateli>(); }

}  // namespace zarvo
