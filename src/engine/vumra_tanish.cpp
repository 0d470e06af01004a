// Recognition: whole-audio text, timed segments with progress and cancel, and the segment getters.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/vumra_ichki.h"

namespace zarvo::kopriq {
namespace {

// Progress in samples: done counts finished ranges, chunk is the range being decoded, total is the
// whole input. Skipped silence is never added to done, so the percentage can end below 100.
struct ProgKontekst {
  vumra_progress_fn prog;
  void* user;
  int64_t done;
  int64_t chunk;
  int64_t total;
};

// Remembers that the library was told to stop; atomic because the cancel question may come from
// any thread.
struct AbortKontekst {
  vumra_cancel_fn cancel;
  void* user;
  std::atomic<bool> aborted{false};
};

void progShim(whisper_context*, whisper_state*, int progress, void* data) {
  auto* p = static_cast<ProgKontekst*>(data);
  // The check on total also protects the division in foiz.
  if (p == nullptr || p->prog == nullptr || p->total <= 0) return;
  p->prog(foiz(progress, p->done, p->chunk, p->total), p->user);
}

bool abortShim(void* data) {
  auto* a = static_cast<AbortKontekst*>(data);
  if (a == nullptr || a->cancel == nullptr) return false;
  if (!a->cancel(a->user)) return false;
  a->aborted = true;
  return true;
}

}  // namespace

// Weights the range's own progress by its length: 50% of a 320000-sample range after 160000
// finished samples, out of 640000, gives 50. The products need 64 bits, as 100 times a sample
// count can pass the 32-bit limit. total must not be zero.
int foiz(int progress, int64_t done, int64_t chunk, int64_t total) {
  int64_t p = std::clamp(progress, 0, 100);
  int64_t value = ((p * chunk) / 100 + done) * 100 / total;
  return static_cast<int>(std::clamp<int64_t>(value, 0, 100));
}

whisper_full_params dekodParametrlari(int threads, bool noTimestamps) {
  auto p = whisper_full_default_params(WHISPER_SAMPLING_BEAM_SEARCH);
  // Zero or a negative count falls back to 4 threads.
  p.n_threads = threads > 0 ? threads : 4;
  p.translate = false;
  p.no_timestamps = noTimestamps;
  p.print_special = false;
  p.print_progress = false;
  p.print_realtime = false;
  p.print_timestamps = false;
  p.language = "uz";
  p.suppress_blank = true;
  p.temperature_inc = 0.2f;
  p.logprob_thold = -1.0f;
  p.no_speech_thold = 0.25f;
  p.beam_search.beam_size = 5;
  return p;
}

}  // namespace zarvo::kopriq

using namespace zarvo::kopriq;

extern "C" {

char* vumra_transcribe(vumra_state* hp, const float* samples, int32_t n_samples, int n_threads) {
  Holat& h = *hp;
  if (h.ctx == nullptr) {
    h.err = "model not loaded";
    return nullptr;
  }
  if (samples == nullptr || n_samples <= 0) {
    h.err = "no samples";
    return nullptr;
  }
  try {
    const auto params = dekodParametrlari(n_threads, true);
    std::string text;
    for (const auto& r : oraliqlar(h, samples, n_samples)) {
      if (whisper_full(h.ctx, params, samples + r.start, r.end - r.start) != 0) {
        // A failure in a later range also discards the text gathered from earlier ones.
        h.err = "whisper_full failed";
        return nullptr;
      }
      int count = whisper_full_n_segments(h.ctx);
      for (int i = 0; i < count; ++i) matnQosh(text, whisper_full_get_segment_text(h.ctx, i));
    }
    // Must be malloc, because vumra_free_str releases it with free; the extra byte holds the
    // closing NUL.
    auto* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out == nullptr) throw std::bad_alloc();
    std::memcpy(out, text.c_str(), text.size() + 1);
    h.err.clear();
    return out;
  } catch (const std::bad_alloc&) {
    h.err = "out of memory";
    return nullptr;
  }
}

void vumra_free_str(char* text) { std::free(text); }

int vumra_transcribe_segments(vumra_state* hp, const float* samples, int32_t n_samples, int n_threads,
                              vumra_progress_fn progress, void* progress_user,
                              vumra_cancel_fn cancel, void* cancel_user) {
  Holat& h = *hp;
  // Cleared before the checks, so a call that fails at once leaves no segments of an earlier
  // recognition behind.
  segmentlarniTozala(h);
  if (h.ctx == nullptr) {
    h.err = "model not loaded";
    return 1;
  }
  if (samples == nullptr || n_samples <= 0) {
    h.err = "no samples";
    return 1;
  }
  try {
    // With a voice-activity model, a range becomes one segment timed by the range's own bounds, so
    // the library's timestamps are turned off. This also holds when detection fails and the whole
    // input is one range. Without the model, the library's segments and times are kept.
    const bool withVad = h.vad != nullptr;
    auto params = dekodParametrlari(n_threads, withVad);
    ProgKontekst prog{progress, progress_user, 0, 0, n_samples};
    AbortKontekst abort;
    abort.cancel = cancel;
    abort.user = cancel_user;
    if (progress != nullptr) {
      params.progress_callback = progShim;
      // The callbacks get pointers to these locals, which outlive each whisper_full call in the
      // loop.
      params.progress_callback_user_data = &prog;
    }
    if (cancel != nullptr) {
      params.abort_callback = abortShim;
      params.abort_callback_user_data = &abort;
    }
    for (const auto& r : oraliqlar(h, samples, n_samples)) {
      prog.chunk = r.end - r.start;
      int rc = whisper_full(h.ctx, params, samples + r.start, r.end - r.start);
      // Tested before rc, since a stopped decode would otherwise be reported as a plain failure.
      // Asking cancel once more catches a request that came after the library last asked. Segments
      // from finished ranges are dropped as well.
      if (abort.aborted || (cancel != nullptr && cancel(cancel_user))) {
        segmentlarniTozala(h);
        h.err = "bekor qilindi";
        return 2;
      }
      if (rc != 0) {
        segmentlarniTozala(h);
        h.err = "whisper_full failed";
        return 1;
      }
      // The library counts time from the start of the range, so the range's own start is added:
      // sample 416000 becomes 2600 centiseconds.
      const int64_t offset = r.start / kNamunaCentisekund;
      const int count = whisper_full_n_segments(h.ctx);
      if (withVad) {
        std::string joined;
        for (int i = 0; i < count; ++i) matnQosh(joined, whisper_full_get_segment_text(h.ctx, i));
        segmentQosh(h, joined.c_str(), offset, r.end / kNamunaCentisekund);
      } else {
        for (int i = 0; i < count; ++i) {
          const char* text = whisper_full_get_segment_text(h.ctx, i);
          // segmentQosh reads the text without a null check, unlike matnQosh.
          if (text == nullptr) continue;
          segmentQosh(h, text, whisper_full_get_segment_t0(h.ctx, i) + offset,
                      whisper_full_get_segment_t1(h.ctx, i) + offset);
        }
      }
      // Added after the range is finished, so the next range's progress continues from here.
      prog.done += prog.chunk;
    }
    h.err.clear();
    return 0;
  } catch (const std::bad_alloc&) {
    segmentlarniTozala(h);
    h.err = "out of memory";
    return 1;
  }
}

int vumra_n_segments(vumra_state* h) { return static_cast<int>(h->seg.size()); }

// The pointer leads into the stored string, so it is good only while the store is unchanged.
const char* vumra_segment_text(vumra_state* h, int i) {
  const auto& seg = h->seg;
  return i >= 0 && i < static_cast<int>(seg.size()) ? seg[i].text.c_str() : nullptr;
}

int64_t vumra_segment_t0(vumra_state* h, int i) {
  const auto& seg = h->seg;
  return i >= 0 && i < static_cast<int>(seg.size()) ? seg[i].t0 : 0;
}

int64_t vumra_segment_t1(vumra_state* h, int i) {
  const auto& seg = h->seg;
  return i >= 0 && i < static_cast<int>(seg.size()) ? seg[i].t1 : 0;
}

}  // extern "C"
