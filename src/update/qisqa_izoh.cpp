/*
 * Reduces release notes to one short line in passes over UTF-32 text, so that each index is a
 * whole code point. Heading elements must go before the other tags: once the tags were gone,
 * nothing would mark a heading's text for removal. Both passes leave line breaks behind, and
 * qisqaIzoh then splits at them, cleans each line, joins what is left, cuts it to the limit and
 * converts it back to UTF-8.
 */
#include "update/qisqa_izoh.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <vector>

namespace zarvo::YangilanishSiyosati {

namespace {

constexpr std::size_t kYoq = std::u32string::npos;

std::u32string kodlarga(std::string_view utf8) {
  std::u32string natija;
  natija.reserve(utf8.size());
  const auto* baytlar = reinterpret_cast<const std::uint8_t*>(utf8.data());
  std::int32_t i = 0;
  // U8_NEXT works with 32-bit indexes, so bytes beyond INT32_MAX are not read.
  const auto uzunlik = static_cast<std::int32_t>(std::min<std::size_t>(utf8.size(), INT32_MAX));
  while (i < uzunlik) {
    UChar32 c;
    U8_NEXT(baytlar, i, uzunlik, c);
    // U8_NEXT gives a negative value for an ill-formed sequence and still moves i forward, so the
    // loop ends on any input.
    natija.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return natija;
}

std::string utf8ga(std::u32string_view kodlar) {
  std::string natija;
  natija.reserve(kodlar.size());
  for (char32_t c : kodlar) {
    // Every code point here came from U8_NEXT or is U+FFFD, so the unchecked form is safe.
    std::uint8_t bufer[U8_MAX_LENGTH];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(bufer, n, static_cast<UChar32>(c));
    natija.append(reinterpret_cast<const char*>(bufer), static_cast<std::size_t>(n));
  }
  return natija;
}

bool yangiQatormi(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// The Unicode White_Space property.
bool boshliqmi(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool hHarfi(char32_t c) { return c == U'h' || c == U'H'; }
bool darajami(char32_t c) { return c >= U'1' && c <= U'6'; }

// Finds, in increasing order of start positions, the next place something matches. Because every
// query starts at or after the previous one, a remembered answer stays valid until the query passes
// it, which keeps the scan over the whole text linear.
class KeyingiTopuvchi {
 public:
  // Use one object for one text and one `mosmi` only, and never pass a smaller `dan` than before.
  // With matches at 5 and 20, a query from 2 scans to 5, a query from 4 returns 5 from memory, and
  // a query from 6 scans on to 20.
  template <typename Mos>
  std::size_t top(const std::u32string& s, std::size_t dan, Mos mosmi) {
    if (javob_ != kYoq && javob_ >= dan) return javob_;
    // An earlier scan reached the end of the text, so a later start cannot find anything either.
    if (tugadi_) return kYoq;
    for (std::size_t i = std::max(dan, qidirilgan_); i < s.size(); ++i) {
      if (mosmi(s, i)) {
        javob_ = i;
        qidirilgan_ = i + 1;
        return i;
      }
    }
    tugadi_ = true;
    return kYoq;
  }

 private:
  std::size_t javob_ = kYoq;
  std::size_t qidirilgan_ = 0;
  bool tugadi_ = false;
};

bool yopuvchiSarlavhami(const std::u32string& s, std::size_t i) {
  // The bound covers the five characters of "</h2>"; a closing tag with a space before ">" does
  // not match.
  return i + 4 < s.size() && s[i] == U'<' && s[i + 1] == U'/' && hHarfi(s[i + 2]) && darajami(s[i + 3]) &&
         s[i + 4] == U'>';
}

bool katta(const std::u32string& s, std::size_t i) { return s[i] == U'>'; }

// Each heading element "<hN ...>...</hM>" (any case, shortest content) becomes one line break.
std::u32string sarlavhalarniOlibTashla(const std::u32string& s) {
  std::u32string natija;
  KeyingiTopuvchi kattaBelgi;
  KeyingiTopuvchi yopuvchi;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == U'<' && i + 2 < s.size() && hHarfi(s[i + 1]) && darajami(s[i + 2])) {
      std::size_t ochilishOxiri = kattaBelgi.top(s, i + 3, katta);
      if (ochilishOxiri != kYoq) {
        std::size_t yopilish = yopuvchi.top(s, ochilishOxiri + 1, yopuvchiSarlavhami);
        if (yopilish != kYoq) {
          natija.push_back(U'\n');
          // Skips the five characters of the closing tag. In "<h2>A</h2>B" the opening tag ends at
          // 3, the closing one starts at 5, and the scan goes on at 10, giving a line break and
          // "B".
          i = yopilish + 5;
          continue;
        }
      }
    }
    // Without a closing tag the "<" is copied, and the opening tag is left to teglarniOlibTashla.
    natija.push_back(s[i]);
    ++i;
  }
  return natija;
}

// Each remaining tag "<...>" with something inside becomes one line break.
std::u32string teglarniOlibTashla(const std::u32string& s) {
  std::u32string natija;
  KeyingiTopuvchi kattaBelgi;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == U'<') {
      std::size_t oxiri = kattaBelgi.top(s, i + 1, katta);
      // "<>" and a "<" with no ">" after it stay as text.
      if (oxiri != kYoq && oxiri > i + 1) {
        natija.push_back(U'\n');
        i = oxiri + 1;
        continue;
      }
    }
    natija.push_back(s[i]);
    ++i;
  }
  return natija;
}

std::u32string_view kesib(std::u32string_view qator) {
  while (!qator.empty() && boshliqmi(qator.front())) qator.remove_prefix(1);
  while (!qator.empty() && boshliqmi(qator.back())) qator.remove_suffix(1);
  return qator;
}

// One line of the digest, or empty when the line is dropped.
std::u32string qatorniTayyorla(std::u32string_view qator) {
  qator = kesib(qator);
  if (qator.empty() || qator.front() == U'#') return {};
  // The space is required, so "-5" keeps its minus and a line that begins with "**" is not taken
  // for a list item.
  if (qator.size() >= 2 && (qator[0] == U'-' || qator[0] == U'*') && qator[1] == U' ') qator.remove_prefix(2);

  std::u32string yulduzsiz;
  for (std::size_t i = 0; i < qator.size(); ++i) {
    // Marks are dropped in pairs from the left: "***a" becomes "*a".
    if (qator[i] == U'*' && i + 1 < qator.size() && qator[i + 1] == U'*') {
      ++i;
      continue;
    }
    yulduzsiz.push_back(qator[i]);
  }

  std::u32string natija;
  bool boshliqKutilmoqda = false;
  for (char32_t c : yulduzsiz) {
    if (boshliqmi(c)) {
      // A space is only noted here and written before the next visible character, so runs collapse
      // to one and none is left at either end.
      boshliqKutilmoqda = !natija.empty();
      continue;
    }
    if (boshliqKutilmoqda) natija.push_back(U' ');
    boshliqKutilmoqda = false;
    natija.push_back(c);
  }
  return natija;
}

}  // namespace

std::string qisqaIzoh(std::string_view izoh) {
  std::u32string matn = teglarniOlibTashla(sarlavhalarniOlibTashla(kodlarga(izoh)));

  std::u32string natija;
  std::size_t boshi = 0;
  // The `<=` lets the last line through when no break follows it; an empty text gives one empty
  // line and so an empty digest.
  while (boshi <= matn.size()) {
    std::size_t oxiri = boshi;
    while (oxiri < matn.size() && !yangiQatormi(matn[oxiri])) ++oxiri;
    std::u32string qator = qatorniTayyorla(std::u32string_view(matn).substr(boshi, oxiri - boshi));
    // Dropped lines add no separator, so CR LF, which splits into an extra empty line, does no
    // harm.
    if (!qator.empty()) {
      if (!natija.empty()) natija += U"; ";
      natija += qator;
    }
    boshi = oxiri + 1;
  }

  // Cutting before the conversion to UTF-8 cannot split a character. A digest of 140 stays whole;
  // one of 141 keeps 139 and gains the mark.
  if (natija.size() > kIzohChegarasi) {
    natija.resize(kIzohChegarasi - 1);
    natija.push_back(U'\u2026');
  }
  return utf8ga(natija);
}

}  // namespace zarvo::YangilanishSiyosati
