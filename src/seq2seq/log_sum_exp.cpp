#include "seq2seq/log_sum_exp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zarvo::seq2seq {

namespace {

// Four float lanes, the baseline's SSE vectors, or eight, AVX2's.
struct Four {
  using Floats = float __attribute__((vector_size(16)));
  using Ints = int32_t __attribute__((vector_size(16)));
};
struct Eight {
  using Floats = float __attribute__((vector_size(32)));
  using Ints = int32_t __attribute__((vector_size(32)));
};

// Inlined always, so that the vectors stay inside the function built for their instruction set:
// no call passes an eight-lane vector, which is what -Wpsabi warns of in the templates.
#define ZARVO_LSE_INLINE __attribute__((always_inline)) inline
#pragma GCC diagnostic ignored "-Wpsabi"

template <typename V>
ZARVO_LSE_INLINE typename V::Floats splat(float v) {
  return typename V::Floats{} + v;
}

template <typename V>
ZARVO_LSE_INLINE typename V::Floats load(const float* p) {
  typename V::Floats v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// e^t for t <= 0, within a few units in the last place: t = n ln 2 + r with |r| <= ln 2 / 2, e^r by
// its Taylor-like polynomial, 2^n put straight into the exponent bits. Below -87 the result is 0.
template <typename V>
ZARVO_LSE_INLINE typename V::Floats expNonPositive(typename V::Floats t) {
  using Floats = typename V::Floats;
  const Floats floor = splat<V>(-87.0f);
  const Floats below = t < floor ? splat<V>(0.0f) : splat<V>(1.0f);
  t = t < floor ? floor : t;
  const Floats round = splat<V>(12582912.0f);  // 1.5 * 2^23: adding and subtracting rounds to an integer
  const Floats n = (t * splat<V>(1.44269504088896341f) + round) - round;
  const Floats r = t - n * splat<V>(0.693359375f) - n * splat<V>(-2.12194440e-4f);
  Floats p = splat<V>(1.9875691500e-4f);
  p = p * r + splat<V>(1.3981999507e-3f);
  p = p * r + splat<V>(8.3334519073e-3f);
  p = p * r + splat<V>(4.1665795894e-2f);
  p = p * r + splat<V>(1.6666665459e-1f);
  p = p * r + splat<V>(5.0000001201e-1f);
  p = p * r * r + r + splat<V>(1.0f);
  const typename V::Ints bits = (__builtin_convertvector(n, typename V::Ints) + 127) << 23;
  return p * reinterpret_cast<Floats>(bits) * below;
}

// Both passes keep four vectors of partial results, so that each comparison or addition waits for
// the one four vectors back instead of the last: a single chain bounds a row at the addition's
// latency.
template <typename V>
ZARVO_LSE_INLINE float logSumExpIn(const float* x, size_t n) {
  using Floats = typename V::Floats;
  constexpr size_t kLanes = sizeof(Floats) / sizeof(float);
  constexpr size_t kChains = 4;
  if (n == 0) return -INFINITY;
  float top = x[0];
  size_t i = 0;
  Floats tops[kChains];
#pragma GCC unroll 4
  for (size_t k = 0; k < kChains; ++k) tops[k] = splat<V>(top);
  for (; i + kChains * kLanes <= n; i += kChains * kLanes) {
#pragma GCC unroll 4
    for (size_t k = 0; k < kChains; ++k) {
      const Floats v = load<V>(x + i + k * kLanes);
      tops[k] = v > tops[k] ? v : tops[k];
    }
  }
  for (size_t k = 0; k < kChains; ++k) {
    for (size_t l = 0; l < kLanes; ++l) top = std::max(top, tops[k][l]);
  }
  for (; i < n; ++i) top = std::max(top, x[i]);
  if (!std::isfinite(top)) return top;
  // Blocks of a few hundred terms are summed in float lanes, the blocks in double.
  constexpr size_t kBlock = 512;
  double sum = 0;
  i = 0;
  const Floats shift = splat<V>(top);
  while (i + kLanes <= n) {
    Floats sums[kChains] = {};
    const size_t end = std::min(n - (n - i) % kLanes, i + kBlock);
    for (; i + kChains * kLanes <= end; i += kChains * kLanes) {
#pragma GCC unroll 4
      for (size_t k = 0; k < kChains; ++k) sums[k] += expNonPositive<V>(load<V>(x + i + k * kLanes) - shift);
    }
    for (; i < end; i += kLanes) sums[0] += expNonPositive<V>(load<V>(x + i) - shift);
    const Floats lanes = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    for (size_t l = 0; l < kLanes; ++l) sum += lanes[l];
  }
  for (; i < n; ++i) sum += std::exp(static_cast<double>(x[i] - top));
  return top + static_cast<float>(std::log(sum));
}

// Eight lanes take a row in half the time of four where the processor has AVX2, and fused
// multiply-adds (the file is compiled to contract a * b + c) make it 1.6x as fast again.
__attribute__((target("avx2,fma"))) float logSumExpAvx2(const float* x, size_t n) {
  return logSumExpIn<Eight>(x, n);
}

#undef ZARVO_LSE_INLINE

}  // namespace

float logSumExp(const float* x, size_t n) {
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return avx2 ? logSumExpAvx2(x, n) : logSumExpIn<Four>(x, n);
}

}  // namespace zarvo::seq2seq
