// Sample routines over 16 kHz mono 32-bit float speech audio: the sample rate, peak normalisation
// before recognition, and the quietest point at which a long recording can be cut.
// Pure functions; safe from any thread.
#pragma once

#include <span>
#include <vector>

namespace zarvo {

// The sample rate in Hz of all speech audio in the system.
inline constexpr int namunaTezligi = 16000;

// The peak: the largest magnitude of a sample. A sample that is not a number is no sound and never
// the peak, so a recording of nothing but NaN has the peak 0 (silence). The one rule for the gain
// and for the silence test of a recording.
float tepalik(std::span<const float> s);

// The copy of s scaled so that its peak (tepalik) becomes 0.95, with a gain of at most 40. A peak of
// 0.0001 or less (silence) leaves the samples as they are.
std::vector<float> kuchaytir(std::vector<float> s);

// The same normalisation, applied to s itself (no copy of a long recording).
void kuchaytirJoyida(std::span<float> s);

// A sample index in [max(oynaBoshi, 0), min(oynaOxiri, s.size())] at which to cut: the centre of the
// quietest half second, judged by every eighth sample of windows that step by 0.1 s. A range of
// one second or less, or one where no window has a finite energy, gives the range's end.
long jimlikNuqtasi(std::span<const float> s, long oynaBoshi, long oynaOxiri);

}  // namespace zarvo
