#include "platform/secure_random.h"

#include <sodium.h>

#include <mutex>
#include <vector>

namespace zarvo {

void secureRandomBytes(void* out, std::size_t size) {
  static std::once_flag once;
  // randombytes_buf() works even when the rest of the library failed to start.
  std::call_once(once, [] { [[maybe_unused]] const int rc = sodium_init(); });
  randombytes_buf(out, size);
}

std::string secureRandomHex(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  secureRandomBytes(bytes.data(), size);
  std::string hex(2 * size + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), size);
  hex.pop_back();
  return hex;
}

}  // namespace zarvo
