#include "engine/nutq_koprigi.h"

namespace zarvo {
namespace {

class VumraKoprigi final : public NutqKoprigi {
 public:
  int yukla(const std::string& path) override { return vumra_load(path.c_str()); }
  void tushir() override { vumra_unload(); }
  std::optional<std::string> matn(const float* samples, int32_t n, int threads) override {
    std::unique_ptr<char, void (*)(char*)> text(vumra_transcribe(samples, n, threads), &vumra_free_str);
    if (!text) return std::nullopt;
    return std::string(text.get());
  }
  int segmentlar(const float* samples, int32_t n, int threads, vumra_progress_fn progress,
                 void* progressUser, vumra_cancel_fn cancel, void* cancelUser) override {
    return vumra_transcribe_segments(samples, n, threads, progress, progressUser, cancel, cancelUser);
  }
  int segmentSoni() override { return vumra_n_segments(); }
  const char* segmentMatni(int i) override { return vumra_segment_text(i); }
  int64_t segmentT0(int i) override { return vumra_segment_t0(i); }
  int64_t segmentT1(int i) override { return vumra_segment_t1(i); }
  std::string oxirgiXato() override { return vumra_last_error(); }
  std::string backendNomi() override { return vumra_backend_name(); }
};

}  // namespace

std::shared_ptr<NutqKoprigi> NutqKoprigi::vumra() {
  static const auto bridge = std::make_shared<VumraKoprigi>();
  return bridge;
}

}  // namespace zarvo
