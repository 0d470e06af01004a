// The provider's JSON: a data line gives an object or nothing, a model list gives unique, non-empty,
// short ids without a character that breaks or reorders a line, all appearing in the body's "data"
// in the same order, and the provider's own words become short text without control or direction
// marks.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <unicode/unistr.h>

#include "ai/llm_xato.h"
#include "ai/provayder.h"
#include "core/text_units.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view matn(reinterpret_cast<const char*>(data), size);

  if (auto obyekt = zarvo::dataJSON(std::string("data: ").append(matn))) FUZZ_CHECK(obyekt->is_object());

  const auto modellar = zarvo::modellarniAjrat(matn);
  std::set<std::string> korilgan;
  for (const auto& m : modellar) {
    FUZZ_CHECK(!m.empty() && m.size() <= zarvo::kModelNomiBayt);
    const auto u = icu::UnicodeString::fromUTF8(m);
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1))
      FUZZ_CHECK(!zarvo::breaksTextLayout(static_cast<char32_t>(u.char32At(i))));
    FUZZ_CHECK(korilgan.insert(m).second);
  }
  if (!modellar.empty()) {
    const auto hujjat = nlohmann::json::parse(matn, nullptr, false);
    std::size_t i = 0;
    for (const auto& e : hujjat.at("data"))
      if (i < modellar.size() && e.contains("id") && e["id"] == modellar[i]) ++i;
    FUZZ_CHECK(i == modellar.size());
  }
  const std::string tafsilot = zarvo::LLMXato::provayder(matn).tafsilot();
  std::size_t belgi = 0;
  for (std::size_t i = 0; i < tafsilot.size(); ++i) {
    const auto c = static_cast<unsigned char>(tafsilot[i]);
    FUZZ_CHECK(c >= 0x20 && c != 0x7F);
    if ((c & 0xC0) != 0x80) ++belgi;
    // U+202A..U+202E and U+2066..U+2069 are E2 80 AA..AE and E2 81 A6..A9.
    if (c == 0xE2 && i + 2 < tafsilot.size()) {
      const auto b1 = static_cast<unsigned char>(tafsilot[i + 1]), b2 = static_cast<unsigned char>(tafsilot[i + 2]);
      FUZZ_CHECK(!(b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) && !(b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9));
    }
  }
  FUZZ_CHECK(belgi <= zarvo::LLMXato::kTafsilotBelgi + 1);
  return 0;
}
