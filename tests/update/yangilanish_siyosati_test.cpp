/*
 * Fixes the updater's decision rules at their boundaries: how versions rank and which are well
 * formed, when a demanded update starts to block, how long to wait before a retry, and when a
 * check or an install may run. The functions under test get the current time as an argument, so
 * the tables can place a case one second before a limit and another exactly on it.
 */
#include <gtest/gtest.h>

#include "update/yangilanish_siyosati.h"

namespace zarvo::YangilanishSiyosati {
namespace {

TEST(Taqqosla, RanksVersions) {
  struct Holat {
    const char* a;
    const char* b;
    int natija;
  };
  // Missing or unreadable parts count as 0, and numbers stop growing at 999999999, which is why
  // 1000000000 ties with it. A version with a pre-release ranks below the same one without, and
  // runs of digits compare as numbers, so rc9 comes before rc10.
  const Holat holatlar[] = {
      {"1.2", "1.2.0", 0},
      {"1.10.0", "1.9.0", 1},
      {"2.0.0", "10.0.0", -1},
      {"1.2.3", "1.2.3-beta", 1},
      {"1.2.3-", "1.2.3", -1},
      {"1.2.3-", "1.2.3-a", -1},  // an empty identifier has no runs
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-rc9", "1.0.0-rc10", -1},
      {"1.0.0-rc", "1.0.0-rc1", -1},
      {"1.0.0-beta", "1.0.0-alpha", 1},
      {"1.0.0-Beta", "1.0.0-beta", -1},  // bytewise: upper case first
      {"1.0.0-rc.01", "1.0.0-rc.1", 0},
      {"1.0.0-beta.2", "1.0.0-beta.2", 0},
      {"1000000000.0.0", "999999999.0.0", 0},
      {"99999999999999999999999.0.0", "999999999.0.0", 0},
      {"1.0.0-99999999999999999999", "1.0.0-999999999", 0},
      {"1.x.0", "1.0.0", 0},
      {"1..2", "1.0.2", 0},
      {"", "0", 0},
      {"v2.0.0", "1.0.0", -1},            // "v2" is not a number
      {"1.2.3-beta-1", "1.2.3-beta", 1},  // only the first "-" splits
  };
  for (const auto& h : holatlar) {
    EXPECT_EQ(taqqosla(h.a, h.b), h.natija) << h.a << " vs " << h.b;
    // Swapping the sides must flip the sign, otherwise "newer" would depend on the order of the
    // arguments.
    EXPECT_EQ(taqqosla(h.b, h.a), -h.natija) << h.b << " vs " << h.a;
  }
}

TEST(VersiyaFormatimi, AcceptsThreeNumbersAndASimplePreRelease) {
  for (const char* v : {"1.2.3", "01.2.3", "1.2.3-beta.1", "0.0.0-RC1", "123456789012.0.0"}) {
    EXPECT_TRUE(versiyaFormatimi(v)) << v;
  }
  // Stricter than taqqosla, which still ranks "1.2" or "1..2": here exactly three numbers are
  // needed, and a pre-release may hold only ASCII letters, digits and dots.
  for (const char* v : {"", "1.2", "1.2.3.4", "1..3", "v1.2.3", "1.2.3-", "1.2.3-beta-1", "1.2.3-rc_1",
                        "1.2.3 ", " 1.2.3", "1.2.x", "1.2.3+build", "1.2.3-bet\xc3\xa4", "1.-2.3"}) {
    EXPECT_FALSE(versiyaFormatimi(v)) << v;
  }
}

TEST(MajburiyQaror, GracePeriodThenBlock) {
  const std::int64_t hozir = 1'800'000'000;
  struct Holat {
    const char* joriy;
    const char* min;
    int muhlat;
    std::optional<std::int64_t> korilgan;
    Qaror natija;
  };
  // The grace period runs from the first sighting: 72 hours are 259'200 seconds, so 259'199 still
  // installs and 259'200 blocks. Without a sighting it starts now, and a period of 0 or less
  // blocks at once.
  const Holat holatlar[] = {
      {"1.2.0", "", 72, hozir - 999'999, Qaror::hech},
      {"1.3.0", "1.3.0", 72, hozir - 999'999, Qaror::hech},
      {"1.4.0", "1.3.0", 0, std::nullopt, Qaror::hech},
      {"1.2.0", "1.3.0", 72, hozir - 259'199, Qaror::ornat},
      {"1.2.0", "1.3.0", 72, hozir - 259'200, Qaror::blokla},
      {"1.2.0", "1.3.0", 72, std::nullopt, Qaror::ornat},
      {"1.2.0", "1.3.0", 0, std::nullopt, Qaror::blokla},
      {"1.2.0", "1.3.0", 1, hozir + 100'000, Qaror::ornat},  // seen "in the future": just now
      {"1.3.0-beta", "1.3.0", 72, hozir, Qaror::ornat},
      // Tampered stored values: no overflow.
      {"1.2.0", "1.3.0", 72, INT64_MIN, Qaror::blokla},
      {"1.2.0", "1.3.0", INT32_MAX, hozir - 3600, Qaror::ornat},
      {"1.2.0", "1.3.0", -5, hozir, Qaror::blokla},
  };
  for (const auto& h : holatlar) {
    EXPECT_EQ(majburiyQaror(h.joriy, h.min, h.muhlat, h.korilgan, hozir), h.natija)
        << h.joriy << " min " << h.min << " muhlat " << h.muhlat;
  }
  // The far end of the clock: the time since the sighting is as large as the type can hold.
  EXPECT_EQ(majburiyQaror("1.2.0", "1.3.0", 72, 0, INT64_MAX), Qaror::blokla);
}

TEST(Qaror, RawTextRoundTrips) {
  for (Qaror q : {Qaror::hech, Qaror::yukla, Qaror::ornat, Qaror::blokla}) {
    EXPECT_EQ(qarorMatndan(matni(q)), q);
  }
  EXPECT_EQ(matni(Qaror::blokla), "blokla");
  EXPECT_FALSE(qarorMatndan("Blokla").has_value());
  EXPECT_FALSE(qarorMatndan("").has_value());
}

TEST(QaytaUrinishKechikishi, GrowsFourfoldThreeTimes) {
  EXPECT_EQ(qaytaUrinishKechikishi(0), 900);
  EXPECT_EQ(qaytaUrinishKechikishi(1), 3600);
  EXPECT_EQ(qaytaUrinishKechikishi(2), 14'400);
  // The argument counts the retries already made; after three, or for a negative count, there is
  // no further delay to give.
  for (int n : {3, 4, -1, INT32_MIN}) EXPECT_FALSE(qaytaUrinishKechikishi(n).has_value()) << n;
}

TEST(UygonishdaTekshirish, DueAfterADayOrWhenTheClockWentBack) {
  const double oxirgi = 1'800'000'000;
  EXPECT_FALSE(uygonishdaTekshirish(oxirgi, oxirgi + 86'399.9));
  EXPECT_TRUE(uygonishdaTekshirish(oxirgi, oxirgi + 86'400));
  EXPECT_FALSE(uygonishdaTekshirish(oxirgi, oxirgi));
  EXPECT_TRUE(uygonishdaTekshirish(std::nullopt, oxirgi));
  EXPECT_TRUE(uygonishdaTekshirish(oxirgi + 1, oxirgi));
}

TEST(OrnatishMumkinmi, NeedsIdleTimeThatShrinksAfterADay) {
  const double boshlandi = 5000;
  struct Holat {
    bool band;
    std::optional<double> boshFaollik;  // seconds of idle time, none: no activity ever
    double kutish;                      // seconds spent waiting
    bool natija;
  };
  // Idle time needed is 120 seconds at first and 60 once the wait has reached 86'400 seconds.
  // While busy, no amount of idle time helps.
  const Holat holatlar[] = {
      {true, std::nullopt, 100'000, false}, {true, 1e9, 100'000, false},  {false, std::nullopt, 0, true},
      {false, 119, 3 * 3600, false},        {false, 120, 3 * 3600, true}, {false, 60, 86'399, false},
      {false, 59, 86'400, false},           {false, 60, 86'400, true},
  };
  for (const auto& h : holatlar) {
    double hozir = boshlandi + h.kutish;
    std::optional<double> faollik;
    // The function takes the moment of the last activity, so the idle time is turned back into
    // one.
    if (h.boshFaollik) faollik = hozir - *h.boshFaollik;
    EXPECT_EQ(ornatishMumkinmi(h.band, faollik, boshlandi, hozir), h.natija)
        << "band " << h.band << " idle " << h.boshFaollik.value_or(-1) << " waited " << h.kutish;
  }
}

}  // namespace
}  // namespace zarvo::YangilanishSiyosati
