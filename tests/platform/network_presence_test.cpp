// Whether the machine has a network, read from routing tables written into a temporary folder.
#include "platform/network_presence.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_home.h"

namespace zarvo {
namespace {

// Canned IPv4 and IPv6 routing tables in the kernel's text layout are joined into cases, each
// pairing two table texts with the answer expected of hasNetwork(). A loop writes each pair to
// files, passes the two paths and compares the result. IPv4 tables start with this heading; IPv6
// ones have none.
const std::string v4Head =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
const std::string v4Default = "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n";
const std::string v4Subnet = "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n";
// An IPv4 table line: the kernel prints each address as its network-order word read as a number.
std::string v4Line(const char* iface, std::uint32_t destination, std::uint32_t mask, const char* flags) {
  char line[96];
  // htonl() gives the byte order the table prints: on a little-endian machine 0x80000000 comes out
  // as 00000080.
  std::snprintf(line, sizeof line, "%s\t%08X\t00000000\t%s\t0\t0\t0\t%08X\t0\t0\t0\n", iface, htonl(destination),
                flags, htonl(mask));
  return line;
}
// A VPN's two halves of the address space, in place of a default route.
const std::string v4LowHalf = v4Line("tun0", 0, 0x80000000u, "0001");
const std::string v4HighHalf = v4Line("tun0", 0x80000000u, 0x80000000u, "0001");
const std::string v6Zero = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 ";
// The kernel's own unreachable default route on the loopback interface, present when offline.
const std::string v6LoReject =
    v6Zero + "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
const std::string v6Default =
    v6Zero + "fe800000000000000000000000000001 00000400 00000002 00000000 00000003   wlp2s0\n";
// Prefix length 01 twice: the first line covers addresses whose top bit is 0, the second those
// with 1.
const std::string v6Split =
    "00000000000000000000000000000000 01 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000064 00000001 00000000 00000001      wg0\n"
    "80000000000000000000000000000000 01 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000064 00000001 00000000 00000001      wg0\n";
const std::string v6Local =
    "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000001 00000000 00000001   wlp2s0\n";

TEST(NetworkPresence, ARouteToEveryAddressThatIsUpMeansANetwork) {
  // An absent table differs from an empty one: none leaves the file uncreated, "" creates it
  // without lines. Two absent tables are expected to count as online, two empty ones as offline.
  const std::optional<std::string> none;
  struct Case {
    const char* what;
    std::optional<std::string> v4, v6;
    bool online;
  } cases[] = {
      {"IPv4 default route", v4Head + v4Subnet + v4Default, v6LoReject, true},
      {"IPv6 default route only", v4Head, v6Local + v6Default + v6LoReject, true},
      {"IPv6 disabled, IPv4 default route", v4Head + v4Default, none, true},
      {"only the local subnets", v4Head + v4Subnet, v6Local + v6LoReject, false},
      {"a default route that is down", v4Head + "wlan0\t00000000\t0101A8C0\t0002\t0\t0\t600\t00000000\t0\t0\t0\n",
       none, false},
      {"an unreachable or prohibited default route", v4Head + v4Line("*", 0, 0, "0201"), "", false},
      {"a blackhole default route", v4Head + v4Line("*", 0, 0, "0001"), v6LoReject, false},
      {"an IPv6 blackhole default route",
       v4Head, v6Zero + "00000000000000000000000000000000 00000400 00000001 00000000 00000201       lo\n", false},
      {"a VPN's split default routes", v4Head + v4Subnet + v4LowHalf + v4HighHalf, v6LoReject, true},
      {"IPv6 split default routes", v4Head, v6Local + v6Split + v6LoReject, true},
      {"one half of the split", v4Head + v4HighHalf, none, false},
      {"one half blackholed", v4Head + v4LowHalf + v4Line("*", 0x80000000u, 0x80000000u, "0001"), none, false},
      {"empty tables", "", "", false},
      {"cut lines", v4Head + "wlan0\t00000000\t0101A8C0\t0003\n", v6Zero + "\n", false},
      {"neither table readable: no telling", none, none, true},
  };
  for (const Case& c : cases) {
    // A new folder for each case, or a table left by the previous case would stand in for an
    // absent one.
    test::TempDir dir;
    // Returns the path even when nothing was written there. The temporary stream closes at the end
    // of its statement, so the text is complete before hasNetwork() opens the file.
    auto table = [&](const char* name, const std::optional<std::string>& text) {
      const auto path = dir.path() / name;
      if (text) std::ofstream(path) << *text;
      return path;
    };
    EXPECT_EQ(hasNetwork(table("route", c.v4), table("ipv6_route", c.v6)), c.online) << c.what;
  }
}

}  // namespace
}  // namespace zarvo
