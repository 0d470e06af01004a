// Imzo: the Ed25519 signature check (RFC 8032) that guards the update policy and update archives,
// and the strict Base64 reading that their keys and signatures arrive in. Pure, safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

namespace Imzo {

inline constexpr std::size_t kKalitUzunligi = 32;
inline constexpr std::size_t kImzoUzunligi = 64;

// True only when `ochiqKalit` is a raw 32-byte Ed25519 public key that the library accepts,
// `imzo` is 64 bytes, and `imzo` signs exactly the bytes of `xabar` under that key. Lengths are
// checked before any cryptography runs; every other failure is false too.
bool ed25519Tekshir(std::string_view ochiqKalit, std::string_view xabar, std::string_view imzo);

}  // namespace Imzo

// The bytes of standard Base64 text (alphabet A-Z a-z 0-9 + /, "=" padding required). Any other
// character, a line break or blank included, bad padding or leftover bits give none.
std::optional<std::string> qatiyBase64(std::string_view matn);

}  // namespace zarvo
