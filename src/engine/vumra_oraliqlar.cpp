// Speech ranges: which stretches of the input are decoded.
#include <cmath>
#include <memory>

#include "engine/vumra_ichki.h"

namespace zarvo::kopriq {
namespace {

struct VadSegmentlarFree {
  void operator()(whisper_vad_segments* s) const { whisper_vad_free_segments(s); }
};

// The 25 s limit on one stretch has the same value as kBolakMaxSekund, the limit on a joined
// chunk.
whisper_vad_params vadParametrlari() {
  auto p = whisper_vad_default_params();
  p.threshold = 0.5f;
  p.min_speech_duration_ms = 250;
  p.min_silence_duration_ms = 300;
  p.max_speech_duration_s = 25.0f;
  p.speech_pad_ms = 200;
  p.samples_overlap = 0.1f;
  return p;
}

}  // namespace

// Rounds to the nearest sample: 100 centiseconds give 16000.5, cut to 16000. NaN is caught first
// because it would fail both comparisons and reach the cast, which is undefined for it.
int32_t namunaIndeksi(float centisekund, int32_t n) {
  float v = centisekund / 100.0f * static_cast<float>(kNamunaTezligi) + 0.5f;
  if (std::isnan(v)) return -1;
  if (v <= 0.0f) return 0;
  if (v >= static_cast<float>(n)) return n;
  return static_cast<int32_t>(v);
}

std::vector<Oraliq> oraliqlar(Holat& h, const float* samples, int32_t n) {
  if (h.vad == nullptr) return {{0, n}};
  std::unique_ptr<whisper_vad_segments, VadSegmentlarFree> found(
      whisper_vad_segments_from_samples(h.vad, vadParametrlari(), samples, n));
  if (!found) {
    logYoz(h, "VAD ishlamadi \u2014 ovoz bo\u02BBlinmasdan o\u02BBgiriladi");
    return {{0, n}};
  }
  int m = whisper_vad_segments_n_segments(found.get());
  // No speech means no ranges, so the callers decode nothing and still succeed.
  if (m <= 0) return {};
  std::vector<float> t0(m), t1(m);
  for (int i = 0; i < m; ++i) {
    t0[i] = whisper_vad_segments_get_segment_t0(found.get(), i);
    t1[i] = whisper_vad_segments_get_segment_t1(found.get(), i);
  }
  // Two values per stretch are enough, since a written pair uses up at least one stretch.
  std::vector<int32_t> pairs(2 * static_cast<std::size_t>(m));
  int count = vumra_nutq_bolaklari(t0.data(), t1.data(), m, n, pairs.data());
  std::vector<Oraliq> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) out.push_back({pairs[2 * i], pairs[2 * i + 1]});
  return out;
}

}  // namespace zarvo::kopriq

extern "C" int vumra_nutq_bolaklari(const float* t0, const float* t1, int m, int32_t n_samples,
                                    int32_t* out_pairs) {
  using namespace zarvo::kopriq;
  if (t0 == nullptr || t1 == nullptr || out_pairs == nullptr || m <= 0 || n_samples <= 0) return 0;
  if (n_samples <= kButunMax) {
    out_pairs[0] = 0;
    out_pairs[1] = n_samples;
    return 1;
  }
  int written = 0;
  // Extends a chunk while the next stretch ends within 25 s of the chunk's start; pauses in
  // between are kept. Stretches 0-1000, 1200-2400 and 2600-3000 give samples 0-384000 and
  // 416000-480000, as the third would end at 30 s. A single longer stretch stays whole.
  for (int i = 0; i < m;) {
    float start = t0[i];
    int k = i;
    while (k + 1 < m && (t1[k + 1] - start) / 100.0f <= kBolakMaxSekund) ++k;
    int32_t a = namunaIndeksi(start, n_samples);
    int32_t b = namunaIndeksi(t1[k], n_samples);
    // Drops a range with a NaN bound (-1) or with nothing left after clamping.
    if (a >= 0 && b >= 0 && a < b) {
      out_pairs[2 * written] = a;
      out_pairs[2 * written + 1] = b;
      ++written;
    }
    i = k + 1;
  }
  return written;
}
