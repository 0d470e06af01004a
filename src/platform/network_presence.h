// Whether this machine has a network at all: a route to the whole address space (IPv4 or IPv6)
// that is up, is not a reject route, has a device and does not go through the loopback interface,
// the rule the desktop's own network monitors follow. The whole space is one default route, or the
// two halves a VPN installs in its place so as to win over the default it keeps (0.0.0.0/1 and
// 128.0.0.0/1; ::/1 and 8000::/1). A blackhole, unreachable or prohibited default is no route. A
// laptop with its cable out or its Wi-Fi off has none, so a host name that does not resolve then
// says "offline", not "no such host".
// Reads the kernel's main routing tables in the formats of /proc/net/route and /proc/net/ipv6_route
// (the paths are parameters for tests). A table that cannot be read is left out; when neither can be
// read there is no telling, and the answer is true so that callers' limits for a reachable network
// apply. Never fails; callable from any thread.
#pragma once

#include <filesystem>

namespace zarvo {

bool hasNetwork(const std::filesystem::path& ipv4Routes = "/proc/net/route",
                const std::filesystem::path& ipv6Routes = "/proc/net/ipv6_route");

}  // namespace zarvo
