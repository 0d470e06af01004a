// The settings file (defaults.json): any content gives a store whose typed readers answer, and
// a change written back keeps every value that was read.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/defaults.h"
#include "fuzz_check.h"
#include "fuzz_home.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zarvo::Defaults;
  namespace fs = std::filesystem;
  const fs::path papka = fuzzHome() / "settings";
  fs::remove_all(papka);
  fs::create_directories(papka);
  const fs::path fayl = papka / "defaults.json";
  std::ofstream(fayl, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  Defaults oldingi(fayl);
  std::vector<std::string> kalitlar;
  const auto doc = nlohmann::json::parse(data, data + size, nullptr, false);
  if (doc.is_object()) {
    for (const auto& el : doc.items()) kalitlar.push_back(el.key());
  }
  for (const auto& k : kalitlar) {
    oldingi.text(k);
    oldingi.integer(k);
    oldingi.real(k);
    oldingi.boolean(k);
  }

  oldingi.setText("zarvo.fuzz", "qiymat");
  Defaults keyingi(fayl);
  FUZZ_CHECK(keyingi.text("zarvo.fuzz") == "qiymat");
  for (const auto& k : kalitlar) FUZZ_CHECK(keyingi.object(k) == oldingi.object(k));
  return 0;
}
