// The permission layer against the test sound server and X server, including a sound server that
// holds the connection without a word: the main thread must get its answer later, never wait.
#include "app/ruxsatlar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "audio/audio_devices.h"
#include "audio/pulse_sinov.h"
#include "platform/x11/x11_typist.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"

namespace zarvo {
namespace {

// Each question on a thread of its own, as the application's thread pool runs it; bitgan counts the
// questions that have handed their answer to the main queue.
FonIsh ipFon(std::shared_ptr<std::atomic<int>> bitgan = std::make_shared<std::atomic<int>>()) {
  return [bitgan](std::function<void()> ish) {
    std::thread([ish = std::move(ish), bitgan] {
      ish();
      ++*bitgan;
    }).detach();
  };
}

struct Javoblar {
  std::vector<RuxsatHolati> olingan;
  std::function<void(const RuxsatHolati&)> yigich() {
    return [this](const RuxsatHolati& h) { olingan.push_back(h); };
  }
};

TEST(Ruxsatlar, AWorkingDesktopGrantsBoth) {
  ASSERT_FALSE(test::pulseSoketi().empty());
  test::TestMainLoop loop;
  TizimRuxsatlari r(ipFon(), AudioDevices::micState, [] { return X11Typist::open() != nullptr; });
  EXPECT_FALSE(r.holat().has_value());
  Javoblar j;
  r.yangila(j.yigich());
  ASSERT_TRUE(loop.runUntil([&] { return !j.olingan.empty(); }));
  EXPECT_EQ(j.olingan, std::vector<RuxsatHolati>{(RuxsatHolati{true, true})});
  EXPECT_EQ(r.holat(), (RuxsatHolati{true, true}));
}

TEST(Ruxsatlar, NoSoundServerOrNoXServerIsReported) {
  test::TestMainLoop loop;
  test::TempDir bosh;
  test::ScopedEnv server("PULSE_SERVER", "unix:" + (bosh.path() / "yoq").string());
  TizimRuxsatlari r(ipFon(), AudioDevices::micState, [] { return false; });
  Javoblar j;
  r.yangila(j.yigich());
  ASSERT_TRUE(loop.runUntil([&] { return !j.olingan.empty(); }));
  EXPECT_EQ(j.olingan[0], (RuxsatHolati{false, false, false}));
}

TEST(Ruxsatlar, AHungSoundServerNeverHoldsTheMainThreadAndOneQuestionServesAllCallers) {
  test::TestMainLoop loop;
  test::UshlabTuruvchiSoket soket;
  test::ScopedEnv server("PULSE_SERVER", soket.manzil());
  test::ScopedEnv sozlama("PULSE_CLIENTCONFIG", soket.mijozSozlamasi());
  auto bitgan = std::make_shared<std::atomic<int>>(0);
  auto r = std::make_unique<TizimRuxsatlari>(ipFon(bitgan), AudioDevices::micState, [] { return true; });
  Javoblar j;
  r->yangila(j.yigich());
  r->yangila(j.yigich());
  EXPECT_FALSE(r->holat().has_value());
  EXPECT_TRUE(j.olingan.empty());

  soket.ulash();
  ASSERT_TRUE(loop.runUntil([&] { return j.olingan.size() == 2 && *bitgan == 1; }));
  loop.runFor(0.2);
  EXPECT_EQ(*bitgan, 1);
  EXPECT_EQ(j.olingan.size(), 2u);
  EXPECT_EQ(j.olingan[0], j.olingan[1]);
  EXPECT_TRUE(j.olingan[0].mikrofon);

  // An answer that comes back after its asker is gone is dropped.
  bool kech = false;
  r->yangila([&](const RuxsatHolati&) { kech = true; });
  r.reset();
  ASSERT_TRUE(loop.runUntil([&] { return *bitgan == 2; }));
  loop.runFor(0.1);
  EXPECT_FALSE(kech);
}

TEST(Ruxsatlar, AnEmptyQuestionIsRefused) {
  try {
    TizimRuxsatlari r(ipFon(), {}, nullptr);
    FAIL() << "refused nothing";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("mikrofon, yozish"), std::string::npos) << e.what();
  }
}

TEST(Ruxsatlar, HelpNamesOnlyWhatIsMissing) {
  EXPECT_EQ(yordam({true, true}), "");
  const std::string mik = yordam({false, true});
  const std::string yoz = yordam({true, false});
  EXPECT_NE(mik.find("Mikrofon topilmadi"), std::string::npos);
  EXPECT_EQ(mik.find("X11"), std::string::npos);
  EXPECT_NE(yoz.find("XTEST"), std::string::npos);
  EXPECT_EQ(yoz.find("Mikrofon"), std::string::npos);
  EXPECT_EQ(yordam({false, false}), mik + "\n\n" + yoz);
}

}  // namespace
}  // namespace zarvo
