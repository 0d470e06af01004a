// The update feed: whatever the XML holds, every item read keeps the feed's rules, and the newest
// pick is one of them.
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "update/imzo.h"
#include "update/yangilanish_lentasi.h"
#include "update/yangilanish_siyosati.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarvo;
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  const auto elementlar = YangilanishLentasi::oqi(xml, "x86_64");
  if (!elementlar) return 0;
  for (const UpdateItem& e : *elementlar) {
    FUZZ_CHECK(YangilanishSiyosati::versiyaFormatimi(e.versiya));
    if (e.faqatMalumot) {
      FUZZ_CHECK(e.arxivManzili.empty() && e.imzo.empty());
    } else {
      FUZZ_CHECK(!e.arxivManzili.empty() && e.hajm > 0 && e.imzo.size() == Imzo::kImzoUzunligi);
    }
  }
  if (auto eng = YangilanishLentasi::engYangisi(*elementlar, "1.0.0")) {
    FUZZ_CHECK(YangilanishSiyosati::taqqosla(eng->versiya, "1.0.0") > 0);
  }
  return 0;
}
