// Random bytes from the system's secure source (libsodium), for identifiers that must not repeat
// or be guessed. Callable from any thread; never fails.
#pragma once

#include <cstddef>
#include <string>

namespace zarvo {

void secureRandomBytes(void* out, std::size_t size);

// size random bytes as 2 × size lower-case hexadecimal digits.
std::string secureRandomHex(std::size_t size);

}  // namespace zarvo
