/*
 * Converts between Unix seconds and fixed-width UTC text, and escapes slashes in JSON text.
 * isoSananiOqi() checks the shape, builds the time, then proves it by formatting it back with
 * isoSana().
 */
#include "core/iso_sana.h"

#include <cmath>
#include <ctime>

namespace zarvo {

std::string isoSana(double seconds) {
  // floor() also rounds down before 1970: -0.5 becomes -1, which is 23:59:59 on 31 December 1969,
  // where a plain cast would give 0.
  const std::time_t t = static_cast<std::time_t>(std::floor(seconds));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::optional<double> isoSananiOqi(std::string_view s) {
  static constexpr std::string_view andoza = "dddd-dd-ddTdd:dd:ddZ";
  if (s.size() != andoza.size()) return std::nullopt;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool raqam = s[i] >= '0' && s[i] <= '9';
    if (andoza[i] == 'd' ? !raqam : s[i] != andoza[i]) return std::nullopt;
  }
  // Needs no digit test of its own, since the shape check has passed.
  auto son = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so "2024-03" gives 124 and 2.
  tm.tm_year = son(0, 4) - 1900;
  tm.tm_mon = son(5, 2) - 1;
  tm.tm_mday = son(8, 2);
  tm.tm_hour = son(11, 2);
  tm.tm_min = son(14, 2);
  tm.tm_sec = son(17, 2);
  const std::time_t t = timegm(&tm);
  // timegm() folds 30 February into March; writing the moment back shows it.
  if (isoSana(static_cast<double>(t)) != s) return std::nullopt;
  return static_cast<double>(t);
}

std::string solidusniQochir(std::string_view json) {
  std::string out;
  out.reserve(json.size() + 16);
  for (char c : json) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace zarvo
