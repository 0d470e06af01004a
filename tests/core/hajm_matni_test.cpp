#include "core/hajm_matni.h"

#include <gtest/gtest.h>

#include <clocale>

namespace zarvo {
namespace {

// The comma whatever the C library's locale says of numbers.
TEST(HajmMatni, DecimalMegabytesAndGigabytesWithTheUzbekComma) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 MB"},       {-5, "0 MB"},        {12'345, "0,01 MB"},
      {1'500'000, "1,5 MB"}, {823'369'796, "823,4 MB"}, {3'114'748'195, "3,11 GB"},
  };
  for (const char* locale : {"C", "de_DE.UTF-8", "en_US.UTF-8"}) {
    std::setlocale(LC_NUMERIC, locale);
    for (const auto& [bayt, matn] : cases) EXPECT_EQ(hajmMatni(bayt), matn) << bayt << " " << locale;
  }
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace zarvo
