// LLMSozlama: the user's AI configuration in the settings store each call is given: the chosen
// provider, its base address and model (missing or empty values fall back to the provider table),
// and each provider's cached model list. The key itself lives in Kalitlar, never here. Every member reads the store at
// each use, so a change made while an action runs takes effect at its next request. Thread-safe;
// sozlanganmi() and joriyKalit() reach the keyring (bounded, see Kalitlar) and so are called off the
// main thread; sozlanganKorinadi() never waits on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ai/kalitlar.h"
#include "ai/provayder.h"
#include "core/defaults.h"

namespace zarvo::LLMSozlama {

inline constexpr const char* kProvayder = "llm.provayder";
inline constexpr const char* kBaseURL = "llm.baseURL";
inline constexpr const char* kModel = "llm.model";
inline constexpr const char* kModellar = "llm.modellar.";  // + provider id

// The stored provider id, "" when none.
std::string tanlanganID(const Defaults& d);
void setTanlanganID(Defaults& d, const std::string& id);

// The table entry of the stored id; none when nothing is stored or the id is unknown.
std::optional<Provayder> tanlangan(const Defaults& d);

// Stored non-empty value, else the chosen provider's default, else "".
std::string baseURL(const Defaults& d);
void setBaseURL(Defaults& d, const std::string& url);
std::string model(const Defaults& d);
void setModel(Defaults& d, const std::string& model);

// A provider is chosen, its base address and model are non-empty, and its key is non-empty or the
// keyring could not say (locked, absent, not answering: the run reports that when it reads the key).
bool sozlanganmi(const Defaults& d);
// As sozlanganmi, from what the keyring last said (Kalitlar::malum), without asking it: a provider
// whose key was never read yet counts as having one. For the main thread.
bool sozlanganKorinadi(const Defaults& d);

// The chosen provider's key; "" when no provider is chosen or no key is stored; the keyring's kind
// when it cannot be read.
Result<std::string, Kalitlar::Xato> joriyKalit(const Defaults& d);

// Stores the id and, for a provider of the table, its default base address and model (empty for
// "custom"); an unknown id is stored alone.
void provayderniTanla(Defaults& d, const std::string& id);

// The cached model list of a provider; an empty id stores nothing and reads as an empty list.
void modellarniSaqla(Defaults& d, const std::string& id, const std::vector<std::string>& modellar);
std::vector<std::string> keshdagiModellar(const Defaults& d, const std::string& id);

}  // namespace zarvo::LLMSozlama
