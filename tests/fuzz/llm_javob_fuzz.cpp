// The provider's JSON: a data line gives an object or nothing, and a model list gives unique,
// non-empty ids that all appear in the body's "data" in the same order.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ai/provayder.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view matn(reinterpret_cast<const char*>(data), size);

  if (auto obyekt = zarvo::dataJSON(std::string("data: ").append(matn))) FUZZ_CHECK(obyekt->is_object());

  const auto modellar = zarvo::modellarniAjrat(matn);
  std::set<std::string> korilgan;
  for (const auto& m : modellar) {
    FUZZ_CHECK(!m.empty());
    FUZZ_CHECK(korilgan.insert(m).second);
  }
  if (!modellar.empty()) {
    const auto hujjat = nlohmann::json::parse(matn, nullptr, false);
    std::size_t i = 0;
    for (const auto& e : hujjat.at("data"))
      if (i < modellar.size() && e.contains("id") && e["id"] == modellar[i]) ++i;
    FUZZ_CHECK(i == modellar.size());
  }
  return 0;
}
