#include "core/hajm_matni.h"

#include <charconv>

namespace zarvo {
namespace {

// v with kasr decimals, the comma for the point; to_chars never follows the locale.
std::string vergulBilan(double v, int kasr) {
  char buf[64];
  const auto [oxiri, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, kasr);
  std::string s(buf, ec == std::errc() ? oxiri : buf);
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

}  // namespace

std::string hajmMatni(std::int64_t bayt) {
  if (bayt <= 0) return "0 MB";
  const double b = static_cast<double>(bayt);
  if (b >= 1e9) return vergulBilan(b / 1e9, 2) + " GB";
  return vergulBilan(b / 1e6, b < 1e6 ? 2 : 1) + " MB";
}

}  // namespace zarvo
