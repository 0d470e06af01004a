#include <gtest/gtest.h>

#include <ctime>

#include "ui/vidjetlar/vaqt_format.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

// POSIX zone rules, so the tests need no time-zone database: Tashkent has no daylight saving,
// Berlin moves its clocks on the last Sunday of March and of October.
constexpr const char* kTashkent = "UZT-5";
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

double at(int y, int mon, int d, int h, int min) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mon - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = min;
  tm.tm_isdst = -1;
  ::tzset();
  return static_cast<double>(std::mktime(&tm));
}

TEST(VaqtFormat, Taymer) {
  const std::pair<double, const char*> cases[] = {
      {0, "0:00"}, {59.9, "0:59"}, {60, "1:00"}, {3725.2, "62:05"}, {-3, "0:00"}};
  for (auto [s, want] : cases) EXPECT_EQ(VaqtFormat::taymer(s), want) << s;
}

TEST(VaqtFormat, Davomiylik) {
  const std::pair<double, const char*> cases[] = {
      {59.9, "1 daqiqadan kam"}, {-5, "1 daqiqadan kam"}, {60, "1 daqiqa"},  {3599, "59 daqiqa"},
      {3600, "1 soat"},          {3659, "1 soat"},        {3660, "1 soat 1 daqiqa"}, {7384, "2 soat 3 daqiqa"}};
  for (auto [s, want] : cases) EXPECT_EQ(VaqtFormat::davomiylik(s), want) << s;
}

TEST(VaqtFormat, RelativeDaysFollowTheCalendarInEachZone) {
  for (const char* zone : {kTashkent, kBerlin}) {
    SCOPED_TRACE(zone);
    test::ScopedEnv tz("TZ", zone);
    const double hozir = at(2026, 6, 10, 14, 30);
    EXPECT_EQ(VaqtFormat::nisbiy(at(2026, 6, 10, 0, 5), hozir), "bugun 00:05");
    EXPECT_EQ(VaqtFormat::nisbiy(at(2026, 6, 10, 23, 59), hozir), "bugun 23:59");
    EXPECT_EQ(VaqtFormat::nisbiy(at(2026, 6, 9, 23, 59), hozir), "kecha 23:59");
    EXPECT_EQ(VaqtFormat::nisbiy(at(2026, 6, 8, 9, 7), hozir), "8 iyn 09:07");
    EXPECT_EQ(VaqtFormat::nisbiy(at(2026, 6, 11, 0, 0), hozir), "11 iyn 00:00");
    EXPECT_EQ(VaqtFormat::kun(at(2026, 6, 10, 0, 0), hozir), "bugun");
    EXPECT_EQ(VaqtFormat::kun(at(2026, 6, 9, 0, 0), hozir), "kecha");
    EXPECT_EQ(VaqtFormat::kun(at(2026, 1, 3, 12, 0), hozir), "3 yan");
  }
}

TEST(VaqtFormat, YesterdayIsACalendarDayAcrossADaylightSavingChange) {
  test::ScopedEnv tz("TZ", kBerlin);
  // 29 March 2026 has 23 hours in Berlin; at 00:30 on the 30th, 24 hours back is still the 29th,
  // but 00:30 on the 28th is the day before yesterday.
  const double hozir = at(2026, 3, 30, 0, 30);
  EXPECT_EQ(VaqtFormat::nisbiy(at(2026, 3, 29, 0, 10), hozir), "kecha 00:10");
  EXPECT_EQ(VaqtFormat::nisbiy(at(2026, 3, 28, 23, 50), hozir), "28 mar 23:50");
  EXPECT_EQ(VaqtFormat::kun(at(2026, 3, 29, 3, 0), at(2026, 3, 29, 23, 0)), "bugun");
}

TEST(VaqtFormat, MachineLocaleDoesNotChangeTheTexts) {
  test::ScopedEnv tz("TZ", kTashkent);
  test::ScopedEnv lang("LC_ALL", "de_DE.UTF-8");
  EXPECT_EQ(VaqtFormat::kun(at(2026, 12, 1, 8, 0), at(2026, 12, 16, 8, 0)), "1 dek");
}

}  // namespace
}  // namespace zarvo
