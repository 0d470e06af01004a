/*
 * Cleans text by cutting it into grapheme clusters and building a new string from them.
 * matnniTayyorla() chains the squeezing of repeats and the apostrophe pass;
 * jumlaBoshiniKattalashtir() stands apart, for callers that also want capitals. The passes share
 * only the constant apostrophe set and keep no state between calls.
 */
#include "engine/matn_tozalash.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <vector>

#include "core/text_units.h"

namespace zarvo {
namespace {

// Runs of blanks give no empty words, while tabs and line feeds stay inside a word.
std::vector<std::string> blankSeparatedWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (auto& ch : graphemes(text)) {
    if (ch == " ") {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
      word.clear();
    } else {
      word += ch;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Copies of words[p, p+len) standing one after another from p, the first included.
std::size_t copiesAt(const std::vector<std::string>& words, std::size_t p, std::size_t len) {
  std::size_t copies = 1;
  // Only whole phrases count: for "a b a b a" with len 2 the copy at 2 matches, the lone "a" at 4
  // does not fit, and the result is 2.
  for (std::size_t next = p + len; next + len <= words.size(); next += len) {
    for (std::size_t i = 0; i < len; ++i) {
      if (words[next + i] != words[p + i]) return copies;
    }
    ++copies;
  }
  return copies;
}

// Decodes just the first code point, so a letter carrying combining marks is judged by the letter.
UChar32 firstScalar(const std::string& ch) {
  int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(ch.data(), i, static_cast<int32_t>(ch.size()), c);
  return c;
}

// Works on strings because full case mapping may lengthen the text: "ß" becomes "SS".
std::string upper(const std::string& ch) {
  auto u = icu::UnicodeString::fromUTF8(ch);
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

const std::unordered_set<std::string>& apostrofVariantlari() {
  static const std::unordered_set<std::string> set{"'", "\u2018", "\u2019", "`", "\u00B4", "\u02BB", "\u02BC"};
  return set;
}

std::string matnniTayyorla(std::string_view text, Apostrof apostrof) {
  // Squeezing sees the original spelling, so words differing only in their apostrophe character do
  // not count as copies.
  return apostrofniBirxillashtir(takrorniQisqartir(text), apostrof);
}

std::string takrorniQisqartir(std::string_view text) {
  const auto words = blankSeparatedWords(text);
  if (words.empty()) return wellFormedUtf8(text);
  // Points into words, which stays unchanged until the result is joined.
  std::vector<const std::string*> kept;
  bool changed = false;
  std::size_t p = 0;
  while (p < words.size()) {
    std::size_t squeezed = 0;
    // The bound leaves room for kTakrorMin copies: with 7 words left only len 1 is tried. "ha ha
    // ha ha ha bor" matches at len 1 with 5 copies, keeps one "ha", moves p to 5 and ends as "ha
    // bor".
    for (std::size_t len = 1; len <= kTakrorIboraMax && p + kTakrorMin * len <= words.size(); ++len) {
      std::size_t copies = copiesAt(words, p, len);
      if (copies >= kTakrorMin) {
        for (std::size_t i = 0; i < len; ++i) kept.push_back(&words[p + i]);
        squeezed = copies * len;
        break;
      }
    }
    if (squeezed > 0) {
      p += squeezed;
      changed = true;
    } else {
      kept.push_back(&words[p]);
      ++p;
    }
  }
  // Returning the input here keeps its original spacing, which joining the words would lose.
  if (!changed) return wellFormedUtf8(text);
  std::string out;
  for (auto* w : kept) {
    if (!out.empty()) out += ' ';
    out += *w;
  }
  return out;
}

std::string apostrofniBirxillashtir(std::string_view text, Apostrof apostrof) {
  const auto& variants = apostrofVariantlari();
  std::string out;
  out.reserve(text.size());
  std::string previous;
  for (auto& ch : graphemes(text)) {
    if (variants.count(ch) == 0) {
      out += ch;
    } else if (apostrof == Apostrof::oddiy) {
      out += '\'';
    } else if (previous == "o" || previous == "O" || previous == "g" || previous == "G") {
      out += "\u02BB";
    } else {
      out += "\u02BC";
    }
    // Holds the input character, not the one written, so in "o''" the second mark follows an
    // apostrophe and becomes ʼ. The move comes last because ch is used above.
    previous = std::move(ch);
  }
  return out;
}

std::string jumlaBoshiniKattalashtir(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool capitalise = true;
  for (auto& ch : graphemes(text)) {
    // The flag stays set across blanks, digits and quotes until a letter uses it: "ha. 2 ta"
    // becomes "Ha. 2 Ta".
    if (capitalise && u_hasBinaryProperty(firstScalar(ch), UCHAR_ALPHABETIC)) {
      out += upper(ch);
      capitalise = false;
      continue;
    }
    out += ch;
    if (ch == "." || ch == "!" || ch == "?" || ch == "\n") capitalise = true;
  }
  return out;
}

}  // namespace zarvo
