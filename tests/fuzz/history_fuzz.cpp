// The dictation history file: whatever it holds, reading gives at most the kept number of entries,
// and adding one writes it first with every earlier entry read kept behind it.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "app/diktovka_tarixi.h"
#include "fuzz_check.h"
#include "fuzz_home.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarvo;
  namespace fs = std::filesystem;
  const fs::path papka = fuzzHome() / "history";
  fs::remove_all(papka);
  fs::create_directories(papka);
  const fs::path fayl = papka / "diktovka-tarixi.json";
  std::ofstream(fayl, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  DiktovkaTarixi tarix(fayl);
  const auto oldin = tarix.oqi();
  FUZZ_CHECK(oldin.size() <= DiktovkaTarixi::chegara);
  const DiktovkaYozuvi yangi("yangi matn", 2.5, 1'700'000'000);
  FUZZ_CHECK(tarix.qoshish(yangi));
  const auto keyin = tarix.oqi();
  FUZZ_CHECK(!keyin.empty() && keyin.front() == yangi);
  FUZZ_CHECK(keyin.size() == std::min(oldin.size() + 1, DiktovkaTarixi::chegara));
  for (std::size_t i = 1; i < keyin.size(); ++i) FUZZ_CHECK(keyin[i] == oldin[i - 1]);
  return 0;
}
