// The bridge's log hook, model loading and unloading, and its getters.
#include <ggml-backend.h>
#include <ggml.h>

#include <cstring>

#include "core/compute_threads.h"
#include "engine/vumra_ichki.h"

using namespace zarvo::kopriq;

namespace {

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

void vadniYukla() {
  auto& h = holat();
  if (h.vad != nullptr || h.vadYol.empty()) return;
  auto params = whisper_vad_default_context_params();
  params.use_gpu = false;
  params.n_threads = zarvo::jobThreads(params.n_threads);
  h.vad = whisper_vad_init_from_file_with_params(h.vadYol.c_str(), params);
  if (h.vad == nullptr) logYoz("VAD modeli yuklanmadi \u2014 ovoz bo\u02BBlaklarga bo\u02BBlinmaydi");
}

}  // namespace

extern "C" {

void vumra_set_log(vumra_log_fn fn) {
  holat().log = fn;
  whisper_log_set(logFiltri, nullptr);
  ggml_log_set(logFiltri, nullptr);
}

void vumra_set_vad_path(const char* path) {
  try {
    holat().vadYol = path ? path : "";
  } catch (const std::bad_alloc&) {
    holat().vadYol.clear();
  }
}

int vumra_load(const char* path) {
  auto& h = holat();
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
    vadniYukla();
    h.err.clear();
    return 0;
  } catch (const std::bad_alloc&) {
    vumra_unload();
    h.err = "out of memory";
    return 1;
  }
}

void vumra_unload(void) {
  auto& h = holat();
  if (h.vad != nullptr) whisper_vad_free(h.vad);
  h.vad = nullptr;
  if (h.ctx != nullptr) whisper_free(h.ctx);
  h.ctx = nullptr;
  segmentlarniTozala();
  h.backend.clear();
}

const char* vumra_last_error(void) { return holat().err.c_str(); }

const char* vumra_backend_name(void) { return holat().backend.c_str(); }

}  // extern "C"
