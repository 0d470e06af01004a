/*
 * Draws bytes from libsodium and formats them as hexadecimal text or a UUID; both text forms go
 * through secureRandomBytes().
 */
#include "platform/secure_random.h"

#include <sodium.h>

#include <cstdio>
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
  // sodium_bin2hex() also writes a NUL: 16 bytes need 33 characters, and pop_back() leaves 32.
  std::string hex(2 * size + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), size);
  hex.pop_back();
  return hex;
}

std::string secureRandomUuid() {
  unsigned char b[16];
  secureRandomBytes(b, sizeof b);
  // The version digit becomes 4 (0xAB turns into 0x4B), and the next line sets the variant bits
  // (0xFF turns into 0xBF).
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return buf;
}

}  // namespace zarvo
