#include "platform/network_presence.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zarvo {
namespace {

// The kernel's route flags (linux/route.h).
constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;

std::optional<unsigned long> hex(const std::string& s) {
  unsigned long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A route with no device ("*" in the IPv4 table: a blackhole or throw route) carries nothing, and
// the IPv6 table gives its reject routes (blackhole, unreachable, prohibit) the loopback device.
bool usable(const std::string& flagsHex, const std::string& iface) {
  const auto flags = hex(flagsHex);
  return flags && (*flags & kRouteUp) && !(*flags & kRouteReject) && iface != "lo" && iface != "*";
}

// One line's blank-separated fields.
std::vector<std::string> fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(std::move(f));
  return out;
}

// Which part of the address space the usable routes read so far reach.
struct Reach {
  bool whole = false, lowHalf = false, highHalf = false;

  // A usable route of prefix length 0 or 1; highHalf: the prefix's first bit. Longer ones reach
  // less than a half and are no sign of a way out.
  void add(unsigned long prefixLength, bool firstBit) {
    if (prefixLength == 0) whole = true;
    if (prefixLength == 1) (firstBit ? highHalf : lowHalf) = true;
  }
  bool everything() const { return whole || (lowHalf && highHalf); }
};

// Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the heading line parses as no route.
// Addresses are the network-order words printed as host numbers.
void ipv4Route(const std::string& line, Reach& reach) {
  const auto f = fields(line);
  if (f.size() < 8 || !usable(f[3], f[0])) return;
  const auto destination = hex(f[1]), mask = hex(f[7]);
  if (!destination || !mask || *destination > UINT32_MAX || *mask > UINT32_MAX) return;
  const std::uint32_t m = ntohl(static_cast<std::uint32_t>(*mask));
  const std::uint32_t d = ntohl(static_cast<std::uint32_t>(*destination));
  if (m == 0) reach.add(0, false);
  if (m == 0x80000000u) reach.add(1, (d & 0x80000000u) != 0);
}

// Destination PrefixLength Source SourcePrefixLength NextHop Metric RefCnt Use Flags Iface.
void ipv6Route(const std::string& line, Reach& reach) {
  const auto f = fields(line);
  if (f.size() < 10 || f[0].size() != 32 || !usable(f[8], f[9])) return;
  const auto length = hex(f[1]);
  const auto firstDigit = hex(f[0].substr(0, 1));
  if (!length || !firstDigit) return;
  reach.add(*length, *firstDigit >= 8);
}

// None when the table cannot be read; else whether its usable routes reach every address.
std::optional<bool> reachesEverything(const std::filesystem::path& table, void (*read)(const std::string&, Reach&)) {
  std::ifstream in(table);
  if (!in) return std::nullopt;
  Reach reach;
  for (std::string line; std::getline(in, line);) read(line, reach);
  return reach.everything();
}

}  // namespace

bool hasNetwork(const std::filesystem::path& ipv4Routes, const std::filesystem::path& ipv6Routes) {
  const auto v4 = reachesEverything(ipv4Routes, ipv4Route);
  const auto v6 = reachesEverything(ipv6Routes, ipv6Route);
  if (!v4 && !v6) return true;
  return v4.value_or(false) || v6.value_or(false);
}

}  // namespace zarvo
