// Kalitlar: one API key per provider in the desktop's Secret Service (libsecret), as an item with the
// attributes service = "com.rurizide.dictation.llm" and account = the provider id, in the default
// collection. The key is kept as entered; it is never logged and never written anywhere else.
//
// Every call is bounded (kChegaraSoniya): no session bus, no Secret Service, a locked collection or a
// service that does not answer makes oqi() give "" and saqla()/ochir() a non-zero status, each with
// one log line; never a hang, never a prompt on reading. Statuses: 0 success, else the GLib error code
// (-1 when that is 0). Callable from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarvo::Kalitlar {

inline constexpr const char* kXizmat = "com.rurizide.dictation.llm";
inline constexpr double kChegaraSoniya = 10;

// The provider's key; "" when none is stored, it cannot be read, or it is not valid UTF-8.
std::string oqi(std::string_view provayder);

// Stores the key, replacing the provider's earlier one; an empty key deletes it (ochir).
std::int32_t saqla(std::string_view provayder, std::string_view kalit);

// Deletes the provider's key; a missing key counts as success.
std::int32_t ochir(std::string_view provayder);

}  // namespace zarvo::Kalitlar
