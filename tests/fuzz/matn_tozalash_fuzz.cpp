// The clean-up of recognised text: any bytes go through every step without a crash, and every
// result is well-formed UTF-8; squeezing repeats never lengthens the text as read (ill-formed
// bytes as U+FFFD) and reads bytes and their well-formed form alike; the document texts build
// from any segments.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_units.h"
#include "engine/hujjat_matni.h"
#include "engine/matn_tozalash.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarvo;
  const std::string_view matn(reinterpret_cast<const char*>(data), size);
  const std::string oqilgan = wellFormedUtf8(matn);
  const std::string qisqa = takrorniQisqartir(matn);
  FUZZ_CHECK(qisqa.size() <= oqilgan.size() && validUtf8(qisqa));
  FUZZ_CHECK(takrorniQisqartir(oqilgan) == qisqa);
  for (Apostrof a : {Apostrof::standart, Apostrof::oddiy}) {
    FUZZ_CHECK(validUtf8(matnniTayyorla(matn, a)));
    FUZZ_CHECK(validUtf8(apostrofniBirxillashtir(matn, a)));
  }
  FUZZ_CHECK(validUtf8(jumlaBoshiniKattalashtir(matn)));

  // Each line a segment, as the engine gives them.
  std::vector<Segment> segmentlar;
  double t = 0;
  for (std::string_view qolgan = matn; !qolgan.empty();) {
    const auto oxiri = qolgan.find('\n');
    segmentlar.push_back({t, t + 1, std::string(qolgan.substr(0, oxiri))});
    t += 1;
    qolgan.remove_prefix(oxiri == std::string_view::npos ? qolgan.size() : oxiri + 1);
  }
  (void)xomMatn(segmentlar);
  for (Apostrof a : {Apostrof::standart, Apostrof::oddiy}) (void)chiroyliMatn(segmentlar, a);
  return 0;
}
