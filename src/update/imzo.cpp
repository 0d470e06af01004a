/*
 * Puts libsodium's Ed25519 check and Base64 decoder behind two functions that answer a refusal
 * with false or none. Both make sure that the library is initialised before calling into it.
 */
#include "update/imzo.h"

#include <sodium.h>

namespace zarvo {

namespace {

bool sodiumTayyor() {
  // The static runs sodium_init() once, even when threads race here. It returns 1 if the library
  // was already initialised, hence >= 0.
  static const bool tayyor = sodium_init() >= 0;
  return tayyor;
}

const unsigned char* baytlar(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

bool base64Belgisimi(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=';
}

}  // namespace

bool Imzo::ed25519Tekshir(std::string_view ochiqKalit, std::string_view xabar, std::string_view imzo) {
  static_assert(kKalitUzunligi == crypto_sign_PUBLICKEYBYTES && kImzoUzunligi == crypto_sign_BYTES);
  if (ochiqKalit.size() != kKalitUzunligi || imzo.size() != kImzoUzunligi) return false;
  if (!sodiumTayyor()) return false;
  return crypto_sign_verify_detached(baytlar(imzo), baytlar(xabar), xabar.size(), baytlar(ochiqKalit)) == 0;
}

std::optional<std::string> qatiyBase64(std::string_view matn) {
  // libsodium 1.0.18 decodes every byte from 0x80 up as "/", so the alphabet is checked here first.
  for (char c : matn) {
    if (!base64Belgisimi(c)) return std::nullopt;
  }
  if (!sodiumTayyor()) return std::nullopt;
  // Room for one group more than needed: 88 characters give 88 / 4 * 3 + 3 = 69 bytes for a
  // 64-byte signature, and resize() trims the rest.
  std::string natija(matn.size() / 4 * 3 + 3, '\0');
  std::size_t uzunlik = 0;
  const char* oxiri = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(natija.data()), natija.size(), matn.data(),
                        matn.size(), nullptr, &uzunlik, &oxiri, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      oxiri != matn.data() + matn.size()) {
    return std::nullopt;
  }
  natija.resize(uzunlik);
  return natija;
}

}  // namespace zarvo
