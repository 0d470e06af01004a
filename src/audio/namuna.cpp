/*
 * Finds the peak of speech samples, scales them by it, and searches a range for its quietest
 * window to cut at.
 */
#include "audio/namuna.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zarvo {

std::vector<float> kuchaytir(std::vector<float> s) {
  kuchaytirJoyida(s);
  return s;
}

float tepalik(std::span<const float> s) {
  float peak = 0.0f;
  for (float v : s) {
    // A NaN compares false, so it never becomes the peak.
    if (std::fabs(v) > peak) peak = std::fabs(v);
  }
  return peak;
}

void kuchaytirJoyida(std::span<float> s) {
  const float peak = tepalik(s);
  if (!(peak > 0.0001f)) return;
  // A peak of 0.5 gives a gain of 1.9; a peak of 0.01 would need 95, so it is held at 40 and ends
  // at 0.4.
  const float gain = std::min(0.95f / peak, 40.0f);
  for (float& v : s) v *= gain;
}

long jimlikNuqtasi(std::span<const float> s, long oynaBoshi, long oynaOxiri) {
  constexpr long oyna = 8000;
  constexpr long qadam = 1600;
  constexpr long oraliq = 8;
  const long start = std::max(oynaBoshi, 0L);
  const long end = std::min(oynaOxiri, static_cast<long>(s.size()));
  if (end - start <= namunaTezligi) return end;

  float eng = FLT_MAX;
  long engBoshi = -1;
  for (long w = start; w + oyna <= end; w += qadam) {
    float energiya = 0.0f;
    for (long i = w; i < w + oyna; i += oraliq) energiya += s[i] * s[i];
    // Strictly less, so the earliest of equally quiet windows wins, and a NaN or infinite energy
    // is never chosen.
    if (energiya < eng) {
      eng = energiya;
      engBoshi = w;
    }
  }
  return engBoshi < 0 ? end : engBoshi + oyna / 2;
}

}  // namespace zarvo
