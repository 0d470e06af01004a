// Kept audio: the WAV reader gives at most one sample per two data bytes, each within 16-bit range,
// and a file name the folder listing could hold maps to a date that names the same file.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "app/saqlanmagan_ovoz.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace S = zarvo::SaqlanmaganOvoz;
  const std::string_view baytlar(reinterpret_cast<const char*>(data), size);
  if (auto namunalar = S::namunalar(baytlar)) {
    FUZZ_CHECK(size >= 44 && namunalar->size() <= (size - 44) / 2);
    for (float x : *namunalar) FUZZ_CHECK(std::isfinite(x) && std::fabs(x) <= 32768.0f / 32767.0f);
  }
  if (auto sana = S::sana(baytlar)) FUZZ_CHECK(S::nom(*sana) == baytlar);
  return 0;
}
