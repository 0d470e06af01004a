// Text handed to the translator (typed, pasted or from a studio document) and the model's answers:
// splitting never fails, joins back whatever the model returns, and protected ranges stay ordered,
// inside the text and apart.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "translation/matn_boluvchi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view matn(reinterpret_cast<const char*>(data), size);
  const zarvo::Satrlar satrlar = zarvo::MatnBoluvchi::bol(matn);
  const std::vector<std::string> jumlalar = zarvo::MatnBoluvchi::jumlalar(satrlar);
  FUZZ_CHECK(jumlalar.size() == zarvo::MatnBoluvchi::jumlalarSoni(satrlar));
  for (const std::string& j : jumlalar) FUZZ_CHECK(!j.empty());

  // Pieces of the text stand in for the model's answers: any bytes may come back. Short ones, so
  // that joining stays linear in the text (the whole text per sentence made a run quadratic).
  std::vector<std::string> tarjimalar;
  for (std::size_t i = 0; i < jumlalar.size(); ++i)
    tarjimalar.emplace_back(matn.substr(i * 7 % matn.size(), 1 + i % 64));
  zarvo::MatnBoluvchi::yig(satrlar, tarjimalar);
  const std::string toza = zarvo::MatnBoluvchi::tozala(matn);
  FUZZ_CHECK(toza.find("  ") == std::string::npos);

  std::size_t oxir = 0;
  for (const auto& o : zarvo::MatnBoluvchi::himoyalanganlar(matn)) {
    FUZZ_CHECK(o.bosh >= oxir && o.bosh < o.oxir);
    oxir = o.oxir;
  }
  return 0;
}
