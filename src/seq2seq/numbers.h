// Little-endian loads from unaligned bytes and half-precision conversions.
#pragma once

#include <cstdint>
#include <cstring>

namespace zarvo::seq2seq {

// Builds integers from single bytes with shifts, so neither the pointer's alignment nor the host's
// byte order matters; signed and float loads reinterpret the unsigned result. Callers must ensure
// that 2 or 4 bytes are readable.
inline uint16_t loadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t loadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline int16_t loadI16(const uint8_t* p) { return static_cast<int16_t>(loadU16(p)); }
inline int32_t loadI32(const uint8_t* p) { return static_cast<int32_t>(loadU32(p)); }
inline float loadF32(const uint8_t* p) {
  uint32_t bits = loadU32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

inline float bitsToFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// A bfloat16 is the upper half of a float32: 0x3f80 becomes 0x3f800000, which is 1.0.
inline float bfloatToFloat(uint16_t h) { return bitsToFloat(uint32_t{h} << 16); }

inline float halfToFloat(uint16_t h) {
  const uint32_t sign = uint32_t{h & 0x8000u} << 16;
  const uint32_t exponent = (h >> 10) & 0x1f;
  const uint32_t mantissa = h & 0x3ff;
  if (exponent == 0x1f) return bitsToFloat(sign | 0x7f800000u | mantissa << 13);
  // Adding 112 changes the exponent bias from 15 to 127: 0x3c00 has exponent 15, giving 127 and so
  // 1.0.
  if (exponent != 0) return bitsToFloat(sign | (exponent + 112) << 23 | mantissa << 13);
  // Zero or subnormal: mantissa * 2^-24.
  const float magnitude = static_cast<float>(mantissa) * 5.9604644775390625e-8f;
  return sign ? -magnitude : magnitude;
}

}  // namespace zarvo::seq2seq
