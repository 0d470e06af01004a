// Random bytes from the system's secure source (libsodium), for identifiers that must not repeat
// or be guessed. Callable from any thread; never fails.
#pragma once

#include <cstddef>
#include <string>

namespace zarvo {

void secureRandomBytes(void* out, std::size_t size);

// size random bytes as 2 × size lower-case hexadecimal digits.
std::string secureRandomHex(std::size_t size);

// A random (version 4) UUID in canonical upper-case text, e.g. "0B5C9A1E-37F2-4D6B-9C1A-2E8F7D3B4A10".
std::string secureRandomUuid();

}  // namespace zarvo
