#include "seq2seq/q8_kernels.h"

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "seq2seq/numbers.h"

namespace zarvo::seq2seq {

namespace {

constexpr size_t kBlock = 32;

// Round to nearest, ties to even, as the processor's conversion instructions do; not a number
// stays one, quiet, with the top bits of its payload, as there too.
uint16_t floatToHalf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  const uint32_t sign = (bits >> 16) & 0x8000u;
  const uint32_t magnitude = bits & 0x7fffffffu;
  if (magnitude > 0x7f800000u) return static_cast<uint16_t>(sign | 0x7e00u | ((magnitude >> 13) & 0x1ffu));
  if (magnitude == 0x7f800000u) return static_cast<uint16_t>(sign | 0x7c00u);
  if (magnitude >= 0x477ff000u) return static_cast<uint16_t>(sign | 0x7c00u);  // rounds beyond 65504
  if (magnitude < 0x38800000u) {
    // Subnormal half: scale by 2^24 and round as an integer.
    const float scaled = bitsToFloat(magnitude) * 16777216.0f;
    return static_cast<uint16_t>(sign | static_cast<uint32_t>(std::nearbyint(scaled)));
  }
  const uint32_t rounded = magnitude + 0xfffu + ((magnitude >> 13) & 1u);
  return static_cast<uint16_t>(sign | ((rounded - 0x38000000u) >> 13));
}

void portableQuantize(const float* x, size_t stride, size_t columns, size_t blocks, int8_t* codes,
                      float* scales) {
  for (size_t c = 0; c < columns; ++c) {
    const float* column = x + c * stride;
    for (size_t b = 0; b < blocks; ++b) {
      const float* v = column + b * kBlock;
      float amax = 0;
      for (size_t i = 0; i < kBlock; ++i) amax = std::max(amax, std::fabs(v[i]));
      const float inverse = amax != 0 ? 127.0f / amax : 0.0f;
      int8_t* q = codes + (c * blocks + b) * kBlock;
      // A product that is not a finite number (a value not a number or infinite, or a block so
      // small that 127 / amax overflows, whose scale is then 0) gets code 0: converting it to an
      // integer would be undefined. The SIMD quantisers do the same.
      for (size_t i = 0; i < kBlock; ++i) {
        const float rounded = std::nearbyint(v[i] * inverse);
        q[i] = std::fabs(rounded) <= 127 ? static_cast<int8_t>(rounded) : 0;
      }
      scales[c * blocks + b] = halfToFloat(floatToHalf(amax / 127.0f));
    }
  }
}

void portableRows(std::span<const Q8Block> rows, const Q8Columns& x, float* y, size_t yStride) {
  const size_t blocks = x.blocks;
  const size_t count = rows.size() / blocks;
  for (size_t r = 0; r < count; ++r) {
    const Q8Block* w = rows.data() + r * blocks;
    for (size_t c = 0; c < x.columns; ++c) {
      const int8_t* codes = x.codes.data() + c * blocks * kBlock;
      const float* scales = x.scales.data() + c * blocks;
      float sum = 0;
      for (size_t b = 0; b < blocks; ++b) {
        int32_t dot = 0;
        for (size_t i = 0; i < kBlock; ++i) dot += int32_t{w[b].qs[i]} * codes[b * kBlock + i];
        sum += halfToFloat(w[b].d) * scales[b] * static_cast<float>(dot);
      }
      y[c * yStride + r] = sum;
    }
  }
}

// How much of the columns a kernel may read for every weight row and still find in the
// first-level cache at the next row, beside the weights streaming through it.
constexpr size_t kColumnBytesInCache = 24 * 1024;

// Each SIMD kernel is compiled for its instruction set by that set's function attribute, so that
// neither runs code the processor may lack.
__attribute__((target("avx2"))) inline float sumOf(__m256 v) {
  __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  s = _mm_add_ps(s, _mm_movehl_ps(s, s));
  s = _mm_add_ss(s, _mm_movehdup_ps(s));
  return _mm_cvtss_f32(s);
}

#define ZARVO_Q8_INLINE ZARVO_Q8_TARGET __attribute__((always_inline)) inline

#define ZARVO_Q8_TARGET __attribute__((target("avx2,fma,f16c")))
namespace avx2 {
#include "seq2seq/q8_groups.inc"
#include "seq2seq/q8_kernels_avx2.inc"
#include "seq2seq/q8_quantize.inc"
}  // namespace avx2
#undef ZARVO_Q8_TARGET

#define ZARVO_Q8_TARGET __attribute__((target("avx2,fma,f16c,avx512f,avx512vl,avx512vnni")))
namespace avx512vnni {
#include "seq2seq/q8_groups.inc"
#include "seq2seq/q8_kernels_vnni.inc"
#include "seq2seq/q8_quantize.inc"
}  // namespace avx512vnni
#undef ZARVO_Q8_TARGET

#undef ZARVO_Q8_INLINE

// clang 14's __builtin_cpu_supports does not know "f16c"; CPUID leaf 1 names it in ECX.
bool hasF16c() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_F16C) != 0;
}

}  // namespace

bool q8KernelRuns(Q8Kernel kernel) {
  switch (kernel) {
    case Q8Kernel::portable:
      return true;
    case Q8Kernel::avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && hasF16c();
    case Q8Kernel::avx512vnni:
      return q8KernelRuns(Q8Kernel::avx2) && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vnni");
  }
  return false;
}

Q8Kernel bestQ8Kernel() {
  static const Q8Kernel best = q8KernelRuns(Q8Kernel::avx512vnni) ? Q8Kernel::avx512vnni
                               : q8KernelRuns(Q8Kernel::avx2)     ? Q8Kernel::avx2
                                                                  : Q8Kernel::portable;
  return best;
}

void quantizeColumns(Q8Kernel kernel, const float* x, size_t stride, size_t columns, size_t blocks,
                     Q8Columns& out) {
  out.columns = columns;
  out.blocks = blocks;
  out.codes.resize(columns * blocks * kBlock);
  out.scales.resize(columns * blocks);
  switch (kernel) {
    case Q8Kernel::avx512vnni:
      return avx512vnni::quantize(x, stride, columns, blocks, out.codes.data(), out.scales.data());
    case Q8Kernel::avx2:
      return avx2::quantize(x, stride, columns, blocks, out.codes.data(), out.scales.data());
    case Q8Kernel::portable:
      return portableQuantize(x, stride, columns, blocks, out.codes.data(), out.scales.data());
  }
}

void q8RowsTimesColumns(Q8Kernel kernel, std::span<const Q8Block> rows, const Q8Columns& x, float* y,
                        size_t yStride) {
  switch (kernel) {
    case Q8Kernel::avx512vnni:
      return avx512vnni::rows(rows, x, y, yStride);
    case Q8Kernel::avx2:
      return avx2::rows(rows, x, y, yStride);
    case Q8Kernel::portable:
      return portableRows(rows, x, y, yStride);
  }
}

}  // namespace zarvo::seq2seq
