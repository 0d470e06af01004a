// The request a newer copy sends the running one: any bytes are refused or give absolute paths
// without NUL (or a toggle with no paths), and a request read writes back to bytes read as the same
// request.
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_home.h"
#include "platform/single_instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzHome();  // the dropped relative path is logged
  auto sorov = zarvo::sorovniOqi(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!sorov) return 0;
  FUZZ_CHECK(!sorov->toggle || sorov->fayllar.empty());
  for (const auto& yol : sorov->fayllar) {
    FUZZ_CHECK(!yol.empty() && yol.front() == '/' && yol.find('\0') == std::string::npos);
  }
  FUZZ_CHECK(zarvo::sorovniOqi(zarvo::sorovniYoz(*sorov)) == sorov);
  return 0;
}
