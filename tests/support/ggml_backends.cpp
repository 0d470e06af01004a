// Linked into every test executable: loads ggml's compute back-end plug-ins once, as the
// application's entry does before anything uses speech or translation.
#include <ggml-backend.h>

namespace {
const bool loaded = (ggml_backend_load_all(), true);
}  // namespace
