#include "platform/dbus/bildirishnoma_serveri.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/daemon.h"

namespace zarvo::test {

BildirishnomaServeri::BildirishnomaServeri(const std::string& dastur) {
  if (bus_.address.empty()) throw std::runtime_error("dbus-daemon did not start");
  server_ = spawnDaemon({dastur, bus_.address, (papka_.path() / "bildirishnomalar").string()}, -1,
                        (papka_.path() / "server.log").string());
  if (!waitForDaemon([&] { return std::filesystem::exists(papka_.path() / "bildirishnomalar"); }, 10))
    throw std::runtime_error("the stand-in notification server did not start");
}

BildirishnomaServeri::~BildirishnomaServeri() { stopDaemon(server_); }

std::vector<std::pair<std::string, std::string>> BildirishnomaServeri::bildirishnomalar() const {
  std::vector<std::pair<std::string, std::string>> v;
  std::ifstream f(papka_.path() / "bildirishnomalar");
  for (std::string qator; std::getline(f, qator);) {
    const auto tab = qator.find('\t');
    // Only the first tab splits the line, so later ones would stay in the body; a line without a
    // tab is left out.
    if (tab != std::string::npos) v.emplace_back(qator.substr(0, tab), qator.substr(tab + 1));
  }
  return v;
}

}  // namespace zarvo::test
