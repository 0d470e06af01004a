// Bench, run by hand: the same audio through vumra_transcribe and through a direct whisper_full
// call with the same parameters and thread count; prints the median time of each and their ratio.
// The bridge should cost nothing measurable on top of the library (ratio <= 1.02).
//
// Usage: speech [model.bin] [audio.wav (16 kHz mono 16-bit)] [runs]
#include <ggml-backend.h>
#include <whisper.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/vumra_ichki.h"
#include "engine/whisper.h"
#include "support/wav_oku.h"

#include "olchov.h"

namespace {

using bench::median;
using bench::seconds;

}  // namespace

int main(int argc, char** argv) {
  ggml_backend_load_all();
  const std::string model = argc > 1 ? argv[1] : ZARVO_FIXTURES "/for-tests-ggml-tiny.bin";
  const std::string wav = argc > 2 ? argv[2] : ZARVO_FIXTURES "/jfk.wav";
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  const int threads = zarvo::Whisper::ipSoni(zarvo::Whisper::faolProtsessorlar());

  const auto samples = zarvo::test::wavOku(wav);
  if (samples.empty()) {
    std::fprintf(stderr, "cannot read %s\n", wav.c_str());
    return 1;
  }
  vumra_set_log(nullptr);
  if (vumra_load(model.c_str()) != 0) {
    std::fprintf(stderr, "vumra_load: %s\n", vumra_last_error());
    return 1;
  }
  auto cparams = whisper_context_default_params();
  cparams.use_gpu = true;
  cparams.flash_attn = true;
  whisper_context* direct = whisper_init_from_file_with_params(model.c_str(), cparams);
  if (direct == nullptr) return 1;
  const auto params = zarvo::kopriq::dekodParametrlari(threads, true);
  const auto n = static_cast<int32_t>(samples.size());

  std::vector<double> bridge, library;
  for (int i = 0; i < runs + 1; ++i) {
    double b = seconds([&] { vumra_free_str(vumra_transcribe(samples.data(), n, threads)); });
    double l = seconds([&] {
      whisper_full(direct, params, samples.data(), n);
      std::string text;
      for (int s = 0; s < whisper_full_n_segments(direct); ++s) text += whisper_full_get_segment_text(direct, s);
    });
    if (i == 0) continue;  // warm-up
    bridge.push_back(b);
    library.push_back(l);
  }
  whisper_free(direct);
  vumra_unload();

  const double mb = median(bridge), ml = median(library);
  std::printf("audio %.1f s, %d threads, %d runs each\n", samples.size() / 16000.0, threads, runs);
  std::printf("vumra_transcribe  median %.4f s\n", mb);
  std::printf("whisper_full      median %.4f s\n", ml);
  std::printf("ratio             %.4f\n", mb / ml);
  return 0;
}
