// The application as the zarvo executable runs it, for the end-to-end tests and the bench, with one
// of two speech engines:
//  - ZARVO_SINOV_MODEL set: the real engine over the speech library, loading the model file it
//    names (the test model, which the model store would not accept as the published one);
//  - otherwise a stand-in that answers every recording, and every studio file, with "Salom, dunyo"
//    on the main queue.
#include <cstdlib>

#include "main/kirish.h"
#include "core/main_queue.h"
#include "engine/whisper.h"

namespace {

class SalomDvigateli final : public zarvo::NutqDvigateli {
 public:
  void transcribe(std::vector<float>, std::function<void(std::string)> done,
                  std::function<void(std::string)>) override {
    zarvo::postToMain([done = std::move(done)] { done("Salom, dunyo"); });
  }
  void unload() override {}
  bool band() const override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  const char* model = std::getenv("ZARVO_SINOV_MODEL");
  if (!model) {
    zarvo::KirishQismlari k{std::make_shared<SalomDvigateli>(), [] { return true; }};
    k.studiyaTani = [](std::vector<float>, std::function<void(int)>, std::function<bool()>,
                       std::function<void(zarvo::Segmentlar)> tugadi) {
      zarvo::postToMain([tugadi = std::move(tugadi)] { tugadi(std::vector<zarvo::Segment>{{0, 1, "Salom, dunyo"}}); });
    };
    k.studiyaBand = [](bool) {};
    return zarvo::kirish(argc, argv, std::move(k));
  }
  // Lives until the process ends, as the application's own engine does.
  static zarvo::Whisper engine(zarvo::NutqKoprigi::vumra(), [m = std::string(model)] { return std::vector{m}; },
                               zarvo::Whisper::ipSoni(zarvo::Whisper::faolProtsessorlar()));
  return zarvo::kirish(argc, argv, {zarvo::whisperDvigateli(engine), [] { return true; }});
}
