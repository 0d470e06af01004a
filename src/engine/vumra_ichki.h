// Inside the speech bridge: its state and the pieces the C functions are built from, kept apart so
// that they can be tested on their own. Used only by the bridge's own files and its tests.
//
// A state, like the C interface over it, is reached only from the engine's serial queue; the log
// function and the dropped-line flag are atomic because the library logs from any thread.
#pragma once

#include <whisper.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/vumra.h"

namespace zarvo::kopriq {

inline constexpr int32_t kNamunaTezligi = 16'000;
inline constexpr int32_t kNamunaCentisekund = 160;  // samples per centisecond
inline constexpr int32_t kButunMax = 480'000;       // 30 s: decoded whole once it holds speech
inline constexpr float kBolakMaxSekund = 25.0f;

struct SaqlanganSegment {
  std::string text;  // never empty, never starting with a blank
  int64_t t0 = 0;
  int64_t t1 = 0;
};

struct Oraliq {
  int32_t start = 0;
  int32_t end = 0;
};

struct Holat {
  std::atomic<vumra_log_fn> log{nullptr};
  std::atomic<bool> oxirgisiTashlandi{false};
  std::string vadYol;
  whisper_context* ctx = nullptr;
  whisper_vad_context* vad = nullptr;
  std::string backend;
  std::string err;
  std::vector<SaqlanganSegment> seg;
};

// Hands one line to h's log function, when there is one.
void logYoz(Holat& h, const char* line);

// The library's log callback, user being the state (null: the line is dropped): drops debug lines
// and the continuations that follow them, and empty texts or texts starting with a line feed.
void logFiltri(ggml_log_level level, const char* text, void* user);

// Stores a segment after skipping the text's leading blanks; an empty rest stores nothing. The
// store's capacity grows 0, 64, then doubles. Throws std::bad_alloc when memory runs out.
void segmentQosh(Holat& h, const char* text, int64_t t0, int64_t t1);
void segmentlarniTozala(Holat& h);

// Appends piece to out the way recognised texts are joined: null, or nothing left after its leading
// blanks, adds nothing; otherwise one blank goes between it and earlier text.
void matnQosh(std::string& out, const char* piece);

// The sample index of a time in float centiseconds, clamped to [0, n] before it becomes an
// integer; -1 for NaN.
int32_t namunaIndeksi(float centisekund, int32_t n);

// The ranges to decode: the whole input without a voice-activity model (or when it fails), else
// the speech found, chunked as vumra_nutq_bolaklari says. Throws std::bad_alloc.
std::vector<Oraliq> oraliqlar(Holat& h, const float* samples, int32_t n);

// The overall percentage from the library's progress within the current range, clamped to 0..100.
int foiz(int progress, int64_t done, int64_t chunk, int64_t total);

// The fixed decoding parameters.
whisper_full_params dekodParametrlari(int threads, bool noTimestamps);

// Reads n bytes at offset into out; false when that fails.
using BaytOqish = std::function<bool(uint64_t offset, void* out, std::size_t n)>;

// True when the file of `hajm` bytes is a ggml speech model the library loads without aborting or
// allocating more than the file holds: hyper-parameters consistent with each other and with the
// library's fixed audio and text windows, a known weight type, mel filters of the header's size,
// a vocabulary no larger than the header's, then every tensor the header implies exactly once,
// each with the shape the library expects and its data inside the file, and nothing after the
// last one. A file with no tensors (the weightless test model) passes when its weights stay small.
// Reads only headers; the tensor data is skipped.
bool whisperTuzilishiMaqbul(const BaytOqish& oqi, uint64_t hajm);
bool whisperTuzilishiMaqbul(const char* path);

}  // namespace zarvo::kopriq

// The C interface's state is the bridge's own.
struct vumra_state : zarvo::kopriq::Holat {};
