#include "platform/network_presence.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zarvo {
namespace {

// The kernel's route flags (linux/route.h).
constexpr unsigned long routeUp = 0x0001;
constexpr unsigned long routeReject = 0x0200;

std::optional<unsigned long> hex(const std::string& s) {
  unsigned long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

bool usable(const std::string& flagsHex, const std::string& iface) {
  const auto flags = hex(flagsHex);
  return flags && (*flags & routeUp) && !(*flags & routeReject) && iface != "lo";
}

// One line's blank-separated fields.
std::vector<std::string> fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(std::move(f));
  return out;
}

// Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the heading line parses as no route.
bool ipv4Default(const std::string& line) {
  const auto f = fields(line);
  return f.size() >= 8 && hex(f[1]) == 0ul && hex(f[7]) == 0ul && usable(f[3], f[0]);
}

// Destination PrefixLength Source SourcePrefixLength NextHop Metric RefCnt Use Flags Iface.
bool ipv6Default(const std::string& line) {
  const auto f = fields(line);
  return f.size() >= 10 && f[0].size() == 32 && f[0].find_first_not_of('0') == std::string::npos &&
         hex(f[1]) == 0ul && usable(f[8], f[9]);
}

// None when the table cannot be read; else whether a line of it is a usable default route.
std::optional<bool> anyDefault(const std::filesystem::path& table, bool (*isDefault)(const std::string&)) {
  std::ifstream in(table);
  if (!in) return std::nullopt;
  for (std::string line; std::getline(in, line);)
    if (isDefault(line)) return true;
  return false;
}

}  // namespace

bool hasNetwork(const std::filesystem::path& ipv4Routes, const std::filesystem::path& ipv6Routes) {
  const auto v4 = anyDefault(ipv4Routes, ipv4Default);
  const auto v6 = anyDefault(ipv6Routes, ipv6Default);
  if (!v4 && !v6) return true;
  return v4.value_or(false) || v6.value_or(false);
}

}  // namespace zarvo
