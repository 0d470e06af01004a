// A document's texts (matn.txt and xom.txt) as found on disk: whatever bytes they
// hold, a reader gives them back exactly when they are UTF-8 and nothing otherwise, the listing
// still holds the document, and a text saved is read back as saved.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "core/text_units.h"
#include "fuzz_check.h"
#include "fuzz_home.h"
#include "core/yollar.h"
#include "studio/hujjat_ombori.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarvo;
  namespace fs = std::filesystem;
  fuzzHome();
  static HujjatOmbori ombor(Yollar::hujjatlar(), hujjatFayliniYoz, Clock::system());
  static const std::string id = [] {
    auto saqlandi = ombor.saqla("/x/a.mp3", 1, {{0, 1, "salom"}}, Apostrof::standart);
    FUZZ_CHECK(saqlandi.ok());
    return saqlandi->id;
  }();
  const std::string baytlar(reinterpret_cast<const char*>(data), size);
  const fs::path papka = ombor.papka(id).value();
  for (const fs::path& fayl : {papka / "matn.txt", papka / "xom.txt"}) {
    std::ofstream(fayl, std::ios::binary | std::ios::trunc) << baytlar;
  }
  const bool toza = validUtf8(baytlar);
  for (MatnTuri tur : {MatnTuri::chiroyli, MatnTuri::xom}) {
    const auto oqilgan = ombor.matnOqiAniq(id, tur);
    FUZZ_CHECK(toza ? oqilgan.ok() && *oqilgan == baytlar : !oqilgan.ok());
    FUZZ_CHECK(ombor.matnOqi(id, tur) == (toza ? baytlar : ""));
  }
  FUZZ_CHECK(ombor.royxat().size() == 1);

  std::promise<bool> yozildi;
  ombor.matnniFondaSaqla(id, MatnTuri::chiroyli, baytlar,
                             [&](const HujjatOmbori::Natija<void>& n) { yozildi.set_value(n.ok()); });
  FUZZ_CHECK(yozildi.get_future().get());
  const auto saqlangan = ombor.matnOqiAniq(id, MatnTuri::chiroyli);
  FUZZ_CHECK(toza ? saqlangan.ok() && *saqlangan == baytlar : !saqlangan.ok());
  return 0;
}
