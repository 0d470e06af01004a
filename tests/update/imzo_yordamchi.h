// Test helpers for signed data: strict Base64 text and a fresh Ed25519 key pair that signs messages
// and policy envelopes.
#pragma once

#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace zarvo::test {

inline std::string base64(std::string_view baytlar) {
  std::string natija(sodium_base64_ENCODED_LEN(baytlar.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(natija.data(), natija.size(), reinterpret_cast<const unsigned char*>(baytlar.data()),
                    baytlar.size(), sodium_base64_VARIANT_ORIGINAL);
  natija.pop_back();  // the terminating NUL
  return natija;
}

struct KalitJufti {
  std::string ochiq = std::string(crypto_sign_PUBLICKEYBYTES, '\0');
  std::string maxfiy = std::string(crypto_sign_SECRETKEYBYTES, '\0');

  KalitJufti() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(ochiq.data()),
                        reinterpret_cast<unsigned char*>(maxfiy.data()));
  }

  std::string imzola(std::string_view xabar) const {
    std::string imzo(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(imzo.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(xabar.data()), xabar.size(),
                         reinterpret_cast<const unsigned char*>(maxfiy.data()));
    return imzo;
  }

  // A policy envelope around the manifest bytes.
  std::string konvert(std::string_view manifest) const {
    return nlohmann::json{{"m", base64(manifest)}, {"s", base64(imzola(manifest))}}.dump();
  }
};

}  // namespace zarvo::test
