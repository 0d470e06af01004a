// Til: one language of the translation model, held by its FLORES-200 code ("uzn_Latn": language,
// underscore, script). Equality and hashing are those of the code, letter case included; any text
// makes a Til, only topilsin() checks it against the model's list.
//
// Display names are Uzbek: a built-in name, else ICU's "uz" name (unless it is in Cyrillic), else
// ICU's "en" name, else the three-letter code; apostrophes in the standard style and the first
// character upper-cased. Names shared by several codes get the script name in parentheses, and when
// still shared the language code instead. The tables are built once, at first use, from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

class Til {
 public:
  explicit Til(std::string nllb) : nllb_(std::move(nllb)) {}

  const std::string& nllb() const { return nllb_; }
  // The first three characters (user-perceived, not bytes) of the code, all of it when shorter:
  // the language. Invalid UTF-8 bytes become U+FFFD.
  std::string kod() const;
  // The last four characters of the code (all of it when shorter): the script.
  std::string yozuv() const;
  // The display name; the code itself for a code outside kodlar().
  std::string nom() const;

  static const Til uz;  // "uzn_Latn"
  static const Til ru;  // "rus_Cyrl"
  static const Til en;  // "eng_Latn"

  // The model's 202 codes, sorted by code.
  static const std::vector<std::string>& kodlar();
  // Every code of kodlar() in display order: by name, case-insensitively in the user's locale, equal
  // names in kodlar() order.
  static const std::vector<Til>& hammasi();
  // The Til of a listed code (exact match), else none.
  static std::optional<Til> topilsin(std::string_view kod);
  // The codes for which neither table nor ICU knows a name (a diagnostic list), in kodlar() order.
  static std::vector<std::string> nomsizlar();

  bool operator==(const Til&) const = default;

 private:
  std::string nllb_;
};

}  // namespace zarvo

template <>
struct std::hash<zarvo::Til> {
  std::size_t operator()(const zarvo::Til& t) const noexcept { return std::hash<std::string>()(t.nllb()); }
};
