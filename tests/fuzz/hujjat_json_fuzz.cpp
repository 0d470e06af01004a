// A document's "hujjat.json": any content is either refused or gives a record that writes back to
// a text read as the same record; the store's listing of a folder holding it never fails.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "fuzz_home.h"
#include "core/yollar.h"
#include "studio/hujjat_json.h"
#include "studio/hujjat_ombori.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  fuzzHome();
  const std::string matn(reinterpret_cast<const char*>(data), size);
  if (auto h = zarvo::hujjatniOqi(matn)) {
    FUZZ_CHECK(std::floor(h->yaratilgan) == h->yaratilgan);
    if (auto yozilgan = zarvo::hujjatJson(*h)) {
      auto qayta = zarvo::hujjatniOqi(*yozilgan);
      FUZZ_CHECK(qayta.has_value());
      FUZZ_CHECK(*qayta == *h);
    }
  }
  static const zarvo::HujjatOmbori ombor(zarvo::Yollar::hujjatlar(), zarvo::hujjatFayliniYoz,
                                         zarvo::Clock::system());
  const fs::path& ildiz = ombor.ildiz();
  fs::remove_all(ildiz);
  fs::create_directories(ildiz / "bir");
  std::ofstream(ildiz / "bir" / "hujjat.json", std::ios::binary).write(matn.data(), static_cast<std::streamsize>(size));
  for (const zarvo::Hujjat& h : ombor.royxat()) FUZZ_CHECK(h.id == "bir");
  return 0;
}
