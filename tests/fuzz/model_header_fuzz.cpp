// The speech-model layout check, and behind it the library: a file the check passes must load (or
// fail) without aborting, so accepted inputs are handed to the loader through a memory file. A load
// takes seconds, and what makes the library abort or over-allocate is the header's numbers, so
// each distinct 48-byte header is loaded once per process.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include <ggml-backend.h>

#include "engine/vumra_ichki.h"
#include "fuzz_check.h"

namespace {
// The loader needs ggml's back-end plug-ins, which the application's entry loads.
const bool backendsLoaded = (ggml_backend_load_all(), true);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarvo::kopriq;
  const BaytOqish oqi = [&](uint64_t joy, void* out, std::size_t n) {
    if (joy > size || n > size - joy) return false;
    std::memcpy(out, data + joy, n);
    return true;
  };
  if (!whisperTuzilishiMaqbul(oqi, size)) return 0;
  static std::set<std::string> yuklanganlar;
  if (!yuklanganlar.emplace(reinterpret_cast<const char*>(data), 48).second) return 0;
  static vumra_state* const kopriq = vumra_create();
  vumra_set_log(kopriq, nullptr);

  const int fd = memfd_create("model", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(write(fd, data, size) == static_cast<ssize_t>(size));
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  vumra_load(kopriq, path.c_str());
  vumra_unload(kopriq);
  close(fd);
  return 0;
}
