// Kalitlar: one API key per provider in the desktop's Secret Service (libsecret), as an item with the
// attributes service = "com.rurizide.dictation.llm" and account = the provider id, in the default
// collection. The key is kept as entered; it is never logged and never written anywhere else.
//
// Every call is bounded (kChegaraSoniya) from its own start: no session bus, no Secret Service, a
// locked collection or a service that does not answer ends the call with its kind and one log line
// naming it ("keychain: oʻqish xatosi, …"); never a hang, never a prompt on reading. No key stored is
// not an error: oqi() answers "". The calls block, so they are made off the main thread, from any
// thread but the keyring's own: they run one at a time on that one thread (made on first use,
// named "keyring"), and a call that waits behind a stuck one ends at its own limit all the same,
// without ever reaching the service. At quit muddatniQisqartir() brings every limit in and toxtat()
// ends the thread before the process does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace zarvo::Kalitlar {

inline constexpr const char* kXizmat = "com.rurizide.dictation.llm";
inline constexpr double kChegaraSoniya = 10;

// Why the keyring gave no answer. The error's text is the reason for the log and the settings page
// ("kod <GLib code>: <GLib message>" for a refusal of the service or the bus).
enum class Xato {
  xizmatYoq,   // no session bus, or no Secret Service on it
  qulflangan,  // the collection holding the key is locked
  javobYoq,    // the service did not answer within kChegaraSoniya
  yaroqsiz,    // the stored value is not valid UTF-8 (never handed on)
  rad,         // the service answered the request with an error
  yopildi,     // the keyring's thread has stopped: the application quits (toxtat)
};

// The provider's key; "" when none is stored.
Result<std::string, Xato> oqi(std::string_view provayder);

// Stores the key, replacing the provider's earlier one; an empty key deletes it (ochir).
Result<void, Xato> saqla(std::string_view provayder, std::string_view kalit);

// Deletes the provider's key; a missing key counts as success.
Result<void, Xato> ochir(std::string_view provayder);

// Whether the provider has a key, as the last call of this process that reached the service found
// it (a read, a store, a delete); none before any did. Never waits: for the main thread.
std::optional<bool> malum(std::string_view provayder);

// The application quits: every call, waiting now or made from now on, ends at the latest soniya
// from now (javobYoq), its own limit notwithstanding; calls still run, so a key handed over just
// before the quit is still stored. Any thread.
void muddatniQisqartir(double soniya);

// Stops the keyring's thread; the entry calls it once, as the application quits, after the workers
// that may call it have returned. The call running is cancelled, the queued ones and every later
// one answer yopildi. Returns once the thread has ended: no keyring call runs after it.
// Idempotent; any thread but the keyring's.
void toxtat();

// What the person is told when a key could not be read, by its kind.
std::string oqishXabari(const Error<Xato>& xato);

}  // namespace zarvo::Kalitlar
