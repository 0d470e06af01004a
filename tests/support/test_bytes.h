// Reproducible bytes that look random, for files whose content must not repeat (downloads, digests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zarvo::test {

inline std::string pseudoRandomBytes(std::size_t size, std::uint32_t seed = 2463534242u) {
  std::string s(size, '\0');
  std::uint32_t x = seed ? seed : 1u;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

}  // namespace zarvo::test
