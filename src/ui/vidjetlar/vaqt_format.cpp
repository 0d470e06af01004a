/*
 * Turns seconds into Uzbek text by two paths. Lengths (taymer, davomiylik) go through whole() and
 * integer division. Moments (nisbiy, kun) become local calendar fields first, and kunSozi then
 * compares days to choose a day word or leave the date to sana. Month names are built on first use
 * and shared by later calls.
 */
#include "ui/vidjetlar/vaqt_format.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

namespace zarvo::VaqtFormat {
namespace {

// Seconds as a whole number, or 0 when they do not fit one.
std::int64_t whole(double s, double (*round)(double)) {
  // The bounds lie just inside the 64-bit range (2^63 is about 9.22e18), so the cast below never
  // overflows; NaN and infinities also give 0.
  if (!std::isfinite(s) || s >= 9.2e18 || s <= -9.2e18) return 0;
  return static_cast<std::int64_t>(round(s));
}

std::tm local(double moment) {
  // Floor, since a cast alone rounds towards zero: -0.5 belongs to second -1, not to 0.
  std::time_t t = static_cast<std::time_t>(std::floor(moment));
  std::tm tm{};
  ::tzset();
  ::localtime_r(&t, &tm);
  return tm;
}

bool sameDay(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

// The calendar day before the one holding hozir (not simply 24 hours earlier, which a
// daylight-saving change would shift).
std::tm dayBefore(double hozir) {
  std::tm tm = local(hozir);
  // On the 1st this makes day 0, which mktime turns into the last day of the month before.
  tm.tm_mday -= 1;
  // Noon keeps an hour's clock change from moving the result to another day; -1 below lets mktime
  // work out daylight saving for that day.
  tm.tm_hour = 12;
  tm.tm_min = tm.tm_sec = 0;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  std::tm out{};
  ::localtime_r(&t, &out);
  return out;
}

const std::array<std::string, 12>& oyNomlari() {
  static const std::array<std::string, 12> names = [] {
    std::array<std::string, 12> out{"yan", "fev", "mar", "apr", "may", "iyn",
                                    "iyl", "avg", "sen", "okt", "noy", "dek"};
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(icu::Locale("uz_Latn"), status);
    int32_t count = 0;
    const icu::UnicodeString* months = symbols.getShortMonths(count);
    // If ICU fails or gives fewer than twelve names, the built-in ones above stay.
    if (U_SUCCESS(status) && months && count >= 12)
      for (int i = 0; i < 12; ++i) {
        // toUTF8String appends, so the built-in name must go first.
        out[i].clear();
        months[i].toUTF8String(out[i]);
      }
    return out;
  }();
  return names;
}

std::string soat(const std::tm& tm) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
  return buf;
}

// tm_mon counts from 0, as the array does.
std::string sana(const std::tm& tm) { return std::to_string(tm.tm_mday) + " " + oyNomlari()[tm.tm_mon]; }

// "bugun", "kecha" or none for the day word of moment.
const char* kunSozi(const std::tm& d, double hozir) {
  if (sameDay(d, local(hozir))) return "bugun";
  if (sameDay(d, dayBefore(hozir))) return "kecha";
  return nullptr;
}

}  // namespace

std::string taymer(double seconds) {
  std::int64_t t = whole(seconds, std::floor);
  if (t < 0) t = 0;
  char buf[48];
  // 3725.9 s is floored to 3725 and reads "62:05".
  std::snprintf(buf, sizeof buf, "%lld:%02d", static_cast<long long>(t / 60), static_cast<int>(t % 60));
  return buf;
}

std::string davomiylik(double seconds) {
  std::int64_t t = whole(seconds, std::trunc);
  // Negative lengths and those whole() turns into 0 end here too.
  if (t < 60) return "1 daqiqadan kam";
  if (t < 3600) return std::to_string(t / 60) + " daqiqa";
  // 5430 s gives h = 1 and m = 90 % 60 = 30; 7259 s gives h = 2 and m = 0, so only the hours are
  // named.
  std::int64_t h = t / 3600, m = (t / 60) % 60;
  if (m == 0) return std::to_string(h) + " soat";
  return std::to_string(h) + " soat " + std::to_string(m) + " daqiqa";
}

std::string nisbiy(double moment, double hozir) {
  std::tm d = local(moment);
  if (const char* word = kunSozi(d, hozir)) return std::string(word) + " " + soat(d);
  return sana(d) + " " + soat(d);
}

std::string kun(double moment, double hozir) {
  std::tm d = local(moment);
  if (const char* word = kunSozi(d, hozir)) return word;
  return sana(d);
}

}  // namespace zarvo::VaqtFormat
