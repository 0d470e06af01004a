#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "audio/namuna.h"

namespace zarvo {
namespace {

TEST(Tepalik, LargestMagnitudeAndNaNIsNoSound) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Holat {
    std::vector<float> s;
    float tepalik;
  } holatlar[] = {
      {{}, 0.0f}, {{0.2f, -0.5f, 0.3f}, 0.5f}, {{nan, nan}, 0.0f}, {{nan, -0.25f, nan}, 0.25f}, {{-inf, 0.1f}, inf},
  };
  for (const auto& h : holatlar) EXPECT_EQ(tepalik(h.s), h.tepalik);
}

TEST(Kuchaytir, GainFollowsThePeakWithinItsLimits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Holat {
    std::vector<float> s;
    float gain;  // 1 means unchanged
  } holatlar[] = {
      {{}, 1.0f},
      {{0.0f, 0.0f, 0.0f}, 1.0f},
      {{0.0001f, -0.00005f}, 1.0f},  // a peak of exactly 0.0001 is silence
      {{0.5f, -0.25f, 0.1f}, 0.95f / 0.5f},
      {{0.2f, -0.5f}, 0.95f / 0.5f},  // a negative sample can be the peak
      {{0.01f, -0.005f}, 40.0f},      // 95 would be too much
      {{2.0f, -1.0f}, 0.475f},        // loud input is attenuated
      {{nan, 0.5f}, 0.95f / 0.5f},    // NaN is never the peak
  };
  for (const auto& h : holatlar) {
    auto nusxa = kuchaytir(h.s);
    auto joyida = h.s;
    kuchaytirJoyida(joyida);
    ASSERT_EQ(nusxa.size(), h.s.size());
    for (size_t i = 0; i < h.s.size(); ++i) {
      if (std::isnan(h.s[i])) {
        EXPECT_TRUE(std::isnan(nusxa[i]) && std::isnan(joyida[i]));
        continue;
      }
      EXPECT_FLOAT_EQ(nusxa[i], h.s[i] * h.gain) << "sample " << i << " of peak case " << h.gain;
      EXPECT_EQ(nusxa[i], joyida[i]);  // both forms give the same numbers
    }
  }
}

// Loud noise-like audio with a quiet stretch [quietFrom, quietTo).
std::vector<float> shovqin(size_t n, size_t quietFrom, size_t quietTo) {
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i) {
    s[i] = (i >= quietFrom && i < quietTo) ? 0.001f : 0.5f * std::sin(0.37f * static_cast<float>(i));
  }
  return s;
}

TEST(JimlikNuqtasi, ShortReversedAndClampedRanges) {
  std::vector<float> s(40000, 0.1f);
  EXPECT_EQ(jimlikNuqtasi(s, 1000, 17000), 17000);  // exactly one second: the end
  EXPECT_EQ(jimlikNuqtasi(s, 5000, 4000), 4000);    // reversed
  EXPECT_EQ(jimlikNuqtasi({}, 0, 100), 0);
  // Over 16,001 samples the windows start at 0, 1,600, ... 8,000; equal energies pick the first.
  EXPECT_EQ(jimlikNuqtasi(s, 0, 16001), 4000);
  // oynaOxiri beyond the array is clamped; a negative oynaBoshi counts from 0.
  EXPECT_EQ(jimlikNuqtasi(std::vector<float>(16500, 0.1f), -500, 99999), 4000);
  EXPECT_EQ(jimlikNuqtasi(std::vector<float>(10000, 0.1f), -500, 99999), 10000);
}

TEST(JimlikNuqtasi, FindsTheQuietStretch) {
  auto s = shovqin(480000, 300000, 308000);
  long n = jimlikNuqtasi(s, 0, 480000);
  EXPECT_GE(n, 304000 - 4000);
  EXPECT_LE(n, 304000 + 4000);
  // Only the given range is searched.
  long m = jimlikNuqtasi(s, 320000, 480000);
  EXPECT_GE(m, 320000 + 4000);
  // A window start off the 1,600 grid still lands within 4,000 samples of the quiet centre.
  auto t = shovqin(100000, 51234, 59234);
  long k = jimlikNuqtasi(t, 0, 100000);
  EXPECT_LE(std::labs(k - 55234), 4000);
}

TEST(JimlikNuqtasi, NoFiniteEnergyGivesTheEnd) {
  std::vector<float> s(30000, std::numeric_limits<float>::infinity());
  EXPECT_EQ(jimlikNuqtasi(s, 0, 30000), 30000);
  std::vector<float> n(30000, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(jimlikNuqtasi(n, 0, 30000), 30000);
}

}  // namespace
}  // namespace zarvo
