// The steps behind Til's display names and display order, open to tests: the name source can be
// replaced, and the order takes its locale as an argument.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "translation/til.h"

namespace zarvo::tilNomlari {

// A language's name in a locale ("uz", "en"), none when the source has no name for it.
using NomManbai = std::function<std::optional<std::string>(const std::string& til, const std::string& locale)>;

// ICU's display name, without substitution: none rather than the code itself.
std::optional<std::string> icuNomi(const std::string& til, const std::string& locale);

// The Uzbek name of a script code, none when the table lacks it.
std::optional<std::string> yozuvNomi(const std::string& yozuv);

// True when the text holds a scalar of the Cyrillic block U+0400...U+04FF.
bool kirilmi(const std::string& matn);

struct Natija {
  std::unordered_map<std::string, std::string> nomlar;  // code → display name
  std::vector<std::string> nomsizlar;                    // codes that fell back to the language code
};

// The display names of the given codes, with duplicates told apart by script, then by language code.
Natija qur(const std::vector<std::string>& kodlar, const NomManbai& manba);

// The languages sorted (stably) by nom(), case-insensitively by the collation of the given locale.
std::vector<Til> tartibla(std::vector<Til> tillar, const std::string& locale);

}  // namespace zarvo::tilNomlari
