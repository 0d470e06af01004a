#include "engine/bandlik.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zarvo {
namespace {

TEST(DiktovkaBand, StartsIdleAndStampsEveryWrite) {
  ManualClock soat(1'700'000'000.0, 500.0);
  DiktovkaBand band(soat);
  EXPECT_FALSE(band.faol());
  EXPECT_FALSE(band.oxirgiFaollik().has_value());

  // A start refused by the microphone: true, then false, stamped at each write.
  band.setMikrofon(true);
  EXPECT_TRUE(band.faol());
  EXPECT_EQ(band.oxirgiFaollik(), 500.0);
  soat.advance(2);
  band.setMikrofon(false);
  EXPECT_FALSE(band.faol());
  EXPECT_EQ(band.oxirgiFaollik(), 502.0);

  // Writing the same value still counts as activity; the wall clock plays no part.
  soat.advance(3);
  soat.setWall(0);
  band.setMikrofon(false);
  EXPECT_EQ(band.oxirgiFaollik(), 505.0);
}

TEST(DiktovkaBand, BusyUntilEveryRecognitionAnswers) {
  ManualClock soat;
  DiktovkaBand band(soat);
  band.transkripsiyaBoshlandi();
  band.transkripsiyaBoshlandi();
  EXPECT_EQ(band.transkripsiya(), 2);
  band.transkripsiyaTugadi();
  EXPECT_TRUE(band.faol());
  band.transkripsiyaTugadi();
  EXPECT_FALSE(band.faol());
  // A stray answer leaves the count at 0, but is activity.
  soat.advance(1);
  band.transkripsiyaTugadi();
  EXPECT_EQ(band.transkripsiya(), 0);
  EXPECT_EQ(band.oxirgiFaollik(), soat.monotonic());
}

// Jobs asking from many threads at once: exactly one gets the engine until it gives it back.
TEST(StudiyaBand, OneHolderAtATime) {
  StudiyaBand band;
  std::atomic<int> olganlar{0};
  std::vector<std::thread> iplar;
  for (int i = 0; i < 8; ++i) iplar.emplace_back([&] { olganlar += band.egalla() ? 1 : 0; });
  for (auto& t : iplar) t.join();
  EXPECT_EQ(olganlar.load(), 1);
  EXPECT_TRUE(band.ishlayapti());
  band.bosat();
  EXPECT_FALSE(band.ishlayapti());
  EXPECT_TRUE(band.egalla());
}

}  // namespace
}  // namespace zarvo
