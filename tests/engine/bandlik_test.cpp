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

// Recognitions and insertions count alike: busy until each has ended.
TEST(DiktovkaBand, BusyUntilEveryRecognitionAndInsertionEnds) {
  struct Hisob {
    const char* nom;
    void (DiktovkaBand::*boshlandi)();
    void (DiktovkaBand::*tugadi)();
    int (DiktovkaBand::*soni)() const;
  };
  for (const Hisob& h : {Hisob{"transkripsiya", &DiktovkaBand::transkripsiyaBoshlandi,
                               &DiktovkaBand::transkripsiyaTugadi, &DiktovkaBand::transkripsiya},
                         Hisob{"kiritish", &DiktovkaBand::kiritishBoshlandi, &DiktovkaBand::kiritishTugadi,
                               &DiktovkaBand::kiritish}}) {
    SCOPED_TRACE(h.nom);
    ManualClock soat;
    DiktovkaBand band(soat);
    (band.*h.boshlandi)();
    (band.*h.boshlandi)();
    EXPECT_EQ((band.*h.soni)(), 2);
    (band.*h.tugadi)();
    EXPECT_TRUE(band.faol());
    (band.*h.tugadi)();
    EXPECT_FALSE(band.faol());
    // A stray end leaves the count at 0, but is activity.
    soat.advance(1);
    (band.*h.tugadi)();
    EXPECT_EQ((band.*h.soni)(), 0);
    EXPECT_EQ(band.oxirgiFaollik(), soat.monotonic());
  }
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
