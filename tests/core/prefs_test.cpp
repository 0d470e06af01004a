/*
 * Reads and writes settings through Prefs over a Defaults store kept in a temporary folder. Each
 * test gets its own fixture and so starts with an empty store, where the first read shows the
 * default. Writing through store() puts raw values under the same keys, to reach states the Prefs
 * setters do not produce and to see the stored form. A ManualClock stands for the time wherever a
 * setting expires.
 */
#include <gtest/gtest.h>

#include "core/defaults.h"
#include "core/prefs.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

class PrefsTest : public ::testing::Test {
 protected:
  Defaults& store() { return store_; }

  // Must stay above store_: members are built in order, and the store's path comes from this
  // folder. The store is also destroyed first.
  test::TempDir dir_;
  Defaults store_{dir_.path() / "defaults.json"};
};

TEST_F(PrefsTest, InsertModeReadsOneAsSlowAndAnythingElseAsFast) {
  EXPECT_EQ(Prefs::insertMode(store()), InsertMode::fast);
  for (auto [raw, mode] : {std::pair{1, InsertMode::slow}, {2, InsertMode::fast}, {0, InsertMode::fast}}) {
    store().setInt(Prefs::kInsertMode, raw);
    EXPECT_EQ(Prefs::insertMode(store()), mode) << raw;
  }
  Prefs::setInsertMode(store(), InsertMode::slow);
  EXPECT_EQ(store().integer(Prefs::kInsertMode), 1);
  EXPECT_FALSE(InsertModes::fromRaw(2).has_value());
  EXPECT_EQ(InsertModes::allCases(), (std::vector{InsertMode::fast, InsertMode::slow}));
  EXPECT_EQ(InsertModes::label(InsertMode::fast), "Tez (clipboard orqali qoʻyish) — tavsiya etiladi");
}

TEST_F(PrefsTest, ApostropheAndMicrophone) {
  EXPECT_EQ(Prefs::apostrof(store()), Apostrof::standart);
  Prefs::setApostrof(store(), Apostrof::oddiy);
  EXPECT_EQ(Prefs::apostrof(store()), Apostrof::oddiy);
  // object() gives the stored type, so this holds only for a real bool, not for a 1 or a text that
  // would read as true.
  EXPECT_EQ(std::get<bool>(store().object(Prefs::kOddiyApostrof).value()), true);

  EXPECT_FALSE(Prefs::micUID(store()).has_value());
  Prefs::setMicUID(store(), "alsa_input.usb-mic");
  EXPECT_EQ(Prefs::micUID(store()), "alsa_input.usb-mic");
  // Choosing no microphone removes the key instead of storing an empty text.
  Prefs::setMicUID(store(), std::nullopt);
  EXPECT_FALSE(store().has(Prefs::kMicUID));
  EXPECT_FALSE(Prefs::micUID(store()).has_value());
}

TEST_F(PrefsTest, DiagnosticModeLastsADayFromTheLastSwitchOn) {
  ManualClock clock(1'800'000'000);
  Prefs::setDiagnostika(store(), true, clock);
  // The second switch-on, at 3600 s, moves the end to 3600 + 86,400 = 90,000 s. After 86,399 s
  // more there is one second left; two seconds later the end is past.
  clock.advance(3600);
  Prefs::setDiagnostika(store(), true, clock);
  clock.advance(86'399);
  EXPECT_TRUE(Prefs::diagnostika(store(), clock));
  clock.advance(2);
  EXPECT_FALSE(Prefs::diagnostika(store(), clock));

  Prefs::setDiagnostika(store(), false, clock);
  EXPECT_FALSE(store().has(Prefs::kDiagnostikaTugash));

  // An end 90,000 s ahead is further off than the 86,400 s a switch-on gives, so it reads as off
  // rather than as a longer day.
  store().setDouble(Prefs::kDiagnostikaTugash, clock.wall() + 90'000);
  EXPECT_FALSE(Prefs::diagnostika(store(), clock));
  store().setDouble(Prefs::kDiagnostikaTugash, clock.wall() - 5);
  EXPECT_FALSE(Prefs::diagnostika(store(), clock));
  // The time itself would be within the day, but it is stored as text, and only a number counts.
  store().setText(Prefs::kDiagnostikaTugash, std::to_string(clock.wall() + 100));
  EXPECT_FALSE(Prefs::diagnostika(store(), clock));
}

}  // namespace
}  // namespace zarvo
