// The signed update policy: the bytes as a policy answer under a key that signed nothing, as a
// manifest inside an envelope signed with a key the target owns (so the manifest reader runs
// behind a valid signature), and as strict Base64, which must accept nothing but canonical text.
#include <sodium.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "update/imzo.h"
#include "update/siyosat_manifest.h"
#include "update/yangilanish_siyosati.h"

namespace {

using namespace zarvo;

// The pair comes from a constant seed, so every process signs with the same key and a failing
// input replays identically.
struct Kalit {
  unsigned char ochiq[crypto_sign_PUBLICKEYBYTES];
  unsigned char maxfiy[crypto_sign_SECRETKEYBYTES];
  Kalit() {
    // sodium_init gives 1 when the library is already initialised, so only a negative result is a
    // failure.
    FUZZ_CHECK(sodium_init() >= 0);
    const unsigned char urugi[crypto_sign_SEEDBYTES] = {7};
    crypto_sign_seed_keypair(ochiq, maxfiy, urugi);
  }
  // The view borrows the member array, so it is valid only while this object lives.
  std::string_view ochiqKalit() const { return {reinterpret_cast<const char*>(ochiq), sizeof ochiq}; }
};

std::string base64(std::string_view baytlar) {
  std::string matn(sodium_base64_ENCODED_LEN(baytlar.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(matn.data(), matn.size(), reinterpret_cast<const unsigned char*>(baytlar.data()),
                    baytlar.size(), sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts sodium's terminating NUL: 3 bytes need 4 characters plus 1, and the
  // last is dropped here.
  matn.pop_back();
  return matn;
}

// The signature covers the raw manifest bytes, not their Base64 text. Encoding both fields keeps
// dump() from throwing on input that is not UTF-8.
std::string konvert(const Kalit& kalit, std::string_view manifest) {
  unsigned char imzo[crypto_sign_BYTES];
  crypto_sign_detached(imzo, nullptr, reinterpret_cast<const unsigned char*>(manifest.data()), manifest.size(),
                       kalit.maxfiy);
  std::string_view imzoBaytlari(reinterpret_cast<const char*>(imzo), sizeof imzo);
  return nlohmann::json{{"m", base64(manifest)}, {"s", base64(imzoBaytlari)}}.dump();
}

// A refusal passes; only an accepted manifest has to meet the limits.
void manifestniSina(const std::optional<YangilanishSiyosati::Manifest>& m, std::string_view platforma) {
  if (!m) return;
  FUZZ_CHECK(m->platforma == platforma);
  FUZZ_CHECK(YangilanishSiyosati::versiyaFormatimi(m->versiya));
  FUZZ_CHECK(m->minVersiya.empty() || YangilanishSiyosati::taqqosla(m->minVersiya, m->versiya) <= 0);
  FUZZ_CHECK(m->muhlatSoat >= 0 && m->muhlatSoat <= 8760);
  FUZZ_CHECK(m->foiz >= 0 && m->foiz <= 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Kalit kalit;
  const std::string_view baytlar(reinterpret_cast<const char*>(data), size);
  const auto serverlar = YangilanishSiyosati::Serverlar{"https://d.example", "https://s.example"};

  // Encoding again exposes loose decoding: if "QR==" were accepted as "A", it would come back as
  // "QQ==" and fail.
  if (auto ochilgan = qatiyBase64(baytlar)) FUZZ_CHECK(base64(*ochilgan) == baytlar);

  // This holds only while no input is itself a valid envelope signed with the fixed key.
  FUZZ_CHECK(!YangilanishSiyosati::javobniTekshir(baytlar, kalit.ochiqKalit(), "linux", serverlar));
  for (std::string_view platforma : {"linux", "win"}) {
    manifestniSina(YangilanishSiyosati::javobniTekshir(konvert(kalit, baytlar), kalit.ochiqKalit(), platforma,
                                                       serverlar),
                   platforma);
  }
  return 0;
}
