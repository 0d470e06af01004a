#include "seq2seq/log_sum_exp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zarvo::seq2seq {

namespace {

using Floats = float __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));
constexpr size_t kLanes = 4;

Floats splat(float v) { return Floats{v, v, v, v}; }

Floats load(const float* p) {
  Floats v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// e^t for t <= 0, within a few units in the last place: t = n ln 2 + r with |r| <= ln 2 / 2, e^r by
// its Taylor-like polynomial, 2^n put straight into the exponent bits. Below -87 the result is 0.
Floats expNonPositive(Floats t) {
  const Floats floor = splat(-87.0f);
  const Floats below = t < floor ? splat(0.0f) : splat(1.0f);
  t = t < floor ? floor : t;
  const Floats round = splat(12582912.0f);  // 1.5 * 2^23: adding and subtracting rounds to an integer
  const Floats n = (t * splat(1.44269504088896341f) + round) - round;
  const Floats r = t - n * splat(0.693359375f) - n * splat(-2.12194440e-4f);
  Floats p = splat(1.9875691500e-4f);
  p = p * r + splat(1.3981999507e-3f);
  p = p * r + splat(8.3334519073e-3f);
  p = p * r + splat(4.1665795894e-2f);
  p = p * r + splat(1.6666665459e-1f);
  p = p * r + splat(5.0000001201e-1f);
  p = p * r * r + r + splat(1.0f);
  const Ints bits = (__builtin_convertvector(n, Ints) + 127) << 23;
  return p * reinterpret_cast<Floats>(bits) * below;
}

}  // namespace

float logSumExp(const float* x, size_t n) {
  if (n == 0) return -INFINITY;
  float top = x[0];
  size_t i = 0;
  if (n >= kLanes) {
    Floats lanes = load(x);
    for (i = kLanes; i + kLanes <= n; i += kLanes) {
      const Floats v = load(x + i);
      lanes = v > lanes ? v : lanes;
    }
    for (size_t l = 0; l < kLanes; ++l) top = std::max(top, lanes[l]);
  }
  for (; i < n; ++i) top = std::max(top, x[i]);
  if (!std::isfinite(top)) return top;
  // Blocks of a few hundred terms are summed in float lanes, the blocks in double.
  constexpr size_t kBlock = 128 * kLanes;
  double sum = 0;
  i = 0;
  const Floats shift = splat(top);
  while (i + kLanes <= n) {
    Floats lanes = splat(0.0f);
    const size_t end = std::min(n - (n - i) % kLanes, i + kBlock);
    for (; i < end; i += kLanes) lanes += expNonPositive(load(x + i) - shift);
    for (size_t l = 0; l < kLanes; ++l) sum += lanes[l];
  }
  for (; i < n; ++i) sum += std::exp(static_cast<double>(x[i] - top));
  return top + static_cast<float>(std::log(sum));
}

}  // namespace zarvo::seq2seq
