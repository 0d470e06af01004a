#include "ai/ochiq_manzil.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace zarvo {
namespace {

std::string kichik(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

bool loopbackmi(std::string_view host) {
  if (host == "localhost" || host.ends_with(".localhost") || host == "[::1]") return true;
  if (!host.starts_with("127.")) return false;
  // A dotted IPv4 literal, not a name that merely begins with "127.".
  int nuqta = 0;
  // "127.0.0.1.example.com" fails at its first letter, and "127.1" for having one dot.
  for (char c : host) {
    if (c == '.') ++nuqta;
    else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return nuqta == 3;
}

}  // namespace

bool ochiqYuboriladimi(std::string_view baseURL) {
  const std::string url = kichik(baseURL);
  constexpr std::string_view sxema = "http://";
  if (!url.starts_with(sxema)) return false;
  std::string_view qolgan = std::string_view(url).substr(sxema.size());
  // The path goes first, so that an "@" inside it is not taken for the end of a user name.
  qolgan = qolgan.substr(0, qolgan.find_first_of("/?#"));
  // user:password@ goes before the host.
  if (auto at = qolgan.rfind('@'); at != std::string_view::npos) qolgan.remove_prefix(at + 1);
  std::string_view host = qolgan;
  if (host.starts_with('[')) {
    // Colons within the brackets belong to the IPv6 address and start no port.
    host = host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
  } else if (auto ikki = host.find(':'); ikki != std::string_view::npos) {
    host = host.substr(0, ikki);
  }
  if (host.ends_with('.')) host.remove_suffix(1);
  return !loopbackmi(host);
}

}  // namespace zarvo
