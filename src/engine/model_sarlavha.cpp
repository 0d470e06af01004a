#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/vumra_ichki.h"

namespace zarvo::kopriq {
namespace {

constexpr uint32_t kGgmlMagic = 0x67676d6c;
constexpr int32_t kQntVersionFactor = 1000;

struct Chegara {
  int32_t min;
  int32_t max;
};

// n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer, n_text_ctx, n_text_state,
// n_text_head, n_text_layer, n_mels: generous bounds around every published model.
constexpr Chegara kChegaralar[] = {
    {1, 1'000'000}, {1, 65'536}, {1, 65'536}, {1, 1'024}, {1, 1'024},
    {1, 65'536},    {1, 65'536}, {1, 1'024},  {1, 1'024}, {1, 1'024},
};

// Weight types ggml maps to a tensor type; the others make the library abort.
bool maqbulTur(int32_t ftype) {
  if (ftype < 0) return false;
  int32_t t = ftype % kQntVersionFactor;
  return (t >= 0 && t <= 3) || (t >= 7 && t <= 28);
}

}  // namespace

bool whisperSarlavhasiMaqbul(const char* path) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "rb"), &std::fclose);
  if (!f) return false;
  uint32_t magic = 0;
  int32_t hparams[11] = {};
  if (std::fread(&magic, sizeof magic, 1, f.get()) != 1 || magic != kGgmlMagic) return false;
  if (std::fread(hparams, sizeof hparams, 1, f.get()) != 1) return false;
  for (std::size_t i = 0; i < std::size(kChegaralar); ++i) {
    if (hparams[i] < kChegaralar[i].min || hparams[i] > kChegaralar[i].max) return false;
  }
  return maqbulTur(hparams[10]);
}

}  // namespace zarvo::kopriq
