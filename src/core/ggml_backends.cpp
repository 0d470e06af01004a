/*
 * Loads ggml's backends once per process; concurrent first callers wait until the loading ends.
 */
#include "core/ggml_backends.h"

#include <ggml-backend.h>

#include <mutex>

namespace zarvo {

void loadGgmlBackends() {
  static std::once_flag once;
  std::call_once(once, [] { ggml_backend_load_all(); });
}

}  // namespace zarvo
