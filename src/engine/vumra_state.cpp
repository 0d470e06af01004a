/*
 * Filters log lines, stores segments and joins texts on the state passed in, which the recognition
 * and loading code share.
 */
#include <new>

#include "engine/vumra_ichki.h"

namespace zarvo::kopriq {

void logYoz(Holat& h, const char* line) {
  if (auto fn = h.log.load()) fn(line);
}

void logFiltri(ggml_log_level level, const char* text, void* user) {
  if (user == nullptr) return;
  auto& h = *static_cast<Holat*>(user);
  if (level == GGML_LOG_LEVEL_DEBUG) {
    // Remembers that the last line was dropped, so its continuations go too. The next line that is
    // neither debug nor a continuation resets the flag, even when its own text is too empty to
    // pass on.
    h.oxirgisiTashlandi = true;
    return;
  }
  if (level == GGML_LOG_LEVEL_CONT && h.oxirgisiTashlandi) return;
  h.oxirgisiTashlandi = false;
  if (text != nullptr && text[0] != '\0' && text[0] != '\n') logYoz(h, text);
}

void segmentQosh(Holat& h, const char* text, int64_t t0, int64_t t1) {
  while (*text == ' ') ++text;
  if (*text == '\0') return;
  auto& seg = h.seg;
  if (seg.size() == seg.capacity()) seg.reserve(seg.capacity() == 0 ? 64 : seg.capacity() * 2);
  seg.push_back({text, t0, t1});
}

void segmentlarniTozala(Holat& h) { h.seg.clear(); }

void matnQosh(std::string& out, const char* piece) {
  if (piece == nullptr) return;
  while (*piece == ' ') ++piece;
  if (*piece == '\0') return;
  if (!out.empty()) out += ' ';
  out += piece;
}

}  // namespace zarvo::kopriq
