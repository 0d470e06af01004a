// The bridge's log hook, model loading and unloading, and its getters.
#include <ggml-backend.h>
#include <ggml.h>

#include <cstring>
#include <new>

#include "core/compute_threads.h"
#include "engine/vumra_ichki.h"

using namespace zarvo::kopriq;

namespace {

// Takes the first known GPU name in registration order, reporting "MTL" as "Metal"; with none
// registered the answer is "CPU".
std::string backendNomi() {
  for (size_t i = 0; i < ggml_backend_reg_count(); ++i) {
    ggml_backend_reg_t reg = ggml_backend_reg_get(i);
    const char* name = reg ? ggml_backend_reg_name(reg) : nullptr;
    if (name == nullptr) continue;
    if (std::strcmp(name, "MTL") == 0) return "Metal";
    if (std::strcmp(name, "Vulkan") == 0 || std::strcmp(name, "CUDA") == 0) return name;
  }
  return "CPU";
}

// A failure here does not fail the load: h.vad stays null and oraliqlar then returns the whole
// input as one range.
void vadniYukla(Holat& h) {
  if (h.vad != nullptr || h.vadYol.empty()) return;
  auto params = whisper_vad_default_context_params();
  params.use_gpu = false;
  params.n_threads = zarvo::jobThreads(params.n_threads);
  h.vad = whisper_vad_init_from_file_with_params(h.vadYol.c_str(), params);
  if (h.vad == nullptr) logYoz(h, "VAD modeli yuklanmadi \u2014 ovoz bo\u02BBlaklarga bo\u02BBlinmaydi");
}

}  // namespace

extern "C" {

// The non-throwing new turns an allocation failure into the null that the C++ wrapper checks for.
vumra_state* vumra_create(void) { return new (std::nothrow) vumra_state; }

void vumra_destroy(vumra_state* h) {
  if (h == nullptr) return;
  // The models are raw pointers that the state's destructor does not free, so they have to go
  // before the delete.
  vumra_unload(h);
  // The hook is the process's: a state made later may have taken it since this one set it, and
  // keeps it then. The library's own record says who holds it.
  ggml_log_callback fn = nullptr;
  void* user = nullptr;
  ggml_log_get(&fn, &user);
  if (fn == logFiltri && user == static_cast<Holat*>(h)) {
    // With a null user logFiltri drops the line. A null callback would instead bring back the
    // library's default output to stderr.
    whisper_log_set(logFiltri, nullptr);
    ggml_log_set(logFiltri, nullptr);
  }
  delete h;
}

void vumra_set_log(vumra_state* h, vumra_log_fn fn) {
  // Stored before the hooks are set, so the first line that arrives already finds the new
  // function.
  h->log = fn;
  // Cast to Holat* because logFiltri turns the void pointer back into exactly that type;
  // vumra_destroy compares the same value.
  whisper_log_set(logFiltri, static_cast<Holat*>(h));
  ggml_log_set(logFiltri, static_cast<Holat*>(h));
}

void vumra_set_vad_path(vumra_state* h, const char* path) {
  try {
    h->vadYol = path ? path : "";
  } catch (const std::bad_alloc&) {
    h->vadYol.clear();
  }
}

int vumra_load(vumra_state* hp, const char* path) {
  Holat& h = *hp;
  // The path is not compared: switching to another model takes vumra_unload first.
  if (h.ctx != nullptr) return 0;
  try {
    if (path == nullptr || path[0] == '\0') {
      h.err = "empty model path";
      return 1;
    }
    // Debian's whisper never loads ggml's backend plug-ins (the process does, at start); without
    // them whisper_init aborts.
    if (ggml_backend_dev_count() == 0) {
      h.err = "no compute backend";
      h.backend.clear();
      return 1;
    }
    // The file's structure is checked before the library sees it. A rejected file leaves h.ctx
    // null and so ends in the same error as a failed load.
    if (whisperTuzilishiMaqbul(path)) {
      auto params = whisper_context_default_params();
      params.use_gpu = true;
      params.flash_attn = true;
      h.ctx = whisper_init_from_file_with_params(path, params);
    }
    if (h.ctx == nullptr) {
      h.err = "whisper_init_from_file_with_params failed";
      h.backend.clear();
      return 1;
    }
    h.backend = backendNomi();
    vadniYukla(h);
    h.err.clear();
    return 0;
  } catch (const std::bad_alloc&) {
    // The speech model may already be loaded when memory runs out. Freeing it keeps the next
    // vumra_load from returning 0 at once on a half-finished load.
    vumra_unload(hp);
    h.err = "out of memory";
    return 1;
  }
}

// Resetting the pointers makes a second call harmless. The voice-activity path, log function and
// last error stay, so a later load can bring both models back.
void vumra_unload(vumra_state* hp) {
  Holat& h = *hp;
  if (h.vad != nullptr) whisper_vad_free(h.vad);
  h.vad = nullptr;
  if (h.ctx != nullptr) whisper_free(h.ctx);
  h.ctx = nullptr;
  segmentlarniTozala(h);
  h.backend.clear();
}

const char* vumra_last_error(vumra_state* h) { return h->err.c_str(); }

const char* vumra_backend_name(vumra_state* h) { return h->backend.c_str(); }

}  // extern "C"
