/*
 * Puts a C++ face on the C bridge: the state in h_ is made on construction, passed to each call
 * and destroyed by the pointer's deleter. After sozla, yukla has to succeed before matn or
 * segmentlar can recognise anything. segmentlar fills the store that segmentSoni and the other
 * segment getters read.
 */
#include "engine/nutq_koprigi.h"

#include <new>

namespace zarvo {

VumraKoprigi::VumraKoprigi() : h_(vumra_create()) {
  if (!h_) throw std::bad_alloc();
}

int VumraKoprigi::yukla(const std::string& path) { return vumra_load(h_.get(), path.c_str()); }

void VumraKoprigi::tushir() { vumra_unload(h_.get()); }

Result<std::string, TanishXatosi> VumraKoprigi::matn(const float* samples, int32_t n, int threads) {
  // The text comes from the bridge's malloc, so it goes back through vumra_free_str, even if the
  // copy below throws.
  std::unique_ptr<char, void (*)(char*)> text(vumra_transcribe(h_.get(), samples, n, threads), &vumra_free_str);
  // Null alone means failure; audio without speech gives "" and so a successful empty string.
  if (!text) return Error<TanishXatosi>{TanishXatosi::tanish, vumra_last_error(h_.get())};
  return std::string(text.get());
}

int VumraKoprigi::segmentlar(const float* samples, int32_t n, int threads, vumra_progress_fn progress,
                             void* progressUser, vumra_cancel_fn cancel, void* cancelUser) {
  return vumra_transcribe_segments(h_.get(), samples, n, threads, progress, progressUser, cancel, cancelUser);
}

int VumraKoprigi::segmentSoni() { return vumra_n_segments(h_.get()); }
const char* VumraKoprigi::segmentMatni(int i) { return vumra_segment_text(h_.get(), i); }
int64_t VumraKoprigi::segmentT0(int i) { return vumra_segment_t0(h_.get(), i); }
int64_t VumraKoprigi::segmentT1(int i) { return vumra_segment_t1(h_.get(), i); }
std::string VumraKoprigi::oxirgiXato() { return vumra_last_error(h_.get()); }
std::string VumraKoprigi::backendNomi() { return vumra_backend_name(h_.get()); }

void VumraKoprigi::sozla(vumra_log_fn log, const std::string& vadYol) {
  vumra_set_log(h_.get(), log);
  vumra_set_vad_path(h_.get(), vadYol.empty() ? nullptr : vadYol.c_str());
}

}  // namespace zarvo
