/*
 * Keeps one bridge state for the whole process and runs the log filter, the segment store and text
 * joining on it.
 */
#include <new>

#include "engine/vumra_ichki.h"

namespace zarvo::kopriq {

Holat& holat() {
  // Built on the first call; the language makes that initialisation thread-safe, which matters
  // because logFiltri may be the first caller, on any thread.
  static Holat h;
  return h;
}

void logYoz(const char* line) {
  if (auto fn = holat().log.load()) fn(line);
}

void logFiltri(ggml_log_level level, const char* text, void*) {
  auto& h = holat();
  if (level == GGML_LOG_LEVEL_DEBUG) {
    h.oxirgisiTashlandi = true;
    return;
  }
  if (level == GGML_LOG_LEVEL_CONT && h.oxirgisiTashlandi) return;
  h.oxirgisiTashlandi = false;
  if (text != nullptr && text[0] != '\0' && text[0] != '\n') logYoz(text);
}

void segmentQosh(const char* text, int64_t t0, int64_t t1) {
  while (*text == ' ') ++text;
  if (*text == '\0') return;
  auto& seg = holat().seg;
  // Capacity goes 0, 64, 128, 256.
  if (seg.size() == seg.capacity()) seg.reserve(seg.capacity() == 0 ? 64 : seg.capacity() * 2);
  seg.push_back({text, t0, t1});
}

void segmentlarniTozala() { holat().seg.clear(); }

void matnQosh(std::string& out, const char* piece) {
  if (piece == nullptr) return;
  while (*piece == ' ') ++piece;
  if (*piece == '\0') return;
  if (!out.empty()) out += ' ';
  out += piece;
}

}  // namespace zarvo::kopriq
