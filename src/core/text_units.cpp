/*
 * Trimming, cluster splitting and codePoints() decode into ICU's UTF-16 strings, while validation,
 * repair and space runs work on the bytes directly. Both trims share trimScalars() and differ only
 * in their predicate; graphemeCount() and graphemes() share boundaries(). Offsets into a
 * UnicodeString count UTF-16 units, so loops over it step with moveIndex32() to keep surrogate
 * pairs whole.
 */
#include "core/text_units.h"

#include <algorithm>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace zarvo {
namespace {

// Cluster boundaries as UTF-16 offsets into u.
std::vector<int32_t> boundaries(const icu::UnicodeString& u) {
  // Holds both ends, so n clusters give n + 1 offsets: "ab" gives 0, 1, 2.
  std::vector<int32_t> out;
  // Made once per thread: making one loads its rules, which cost far more than a short text's walk.
  thread_local const std::unique_ptr<icu::BreakIterator> it = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  // Without an iterator each code point stands as its own cluster, so a letter with a combining
  // accent counts as two.
  if (!it) {
    for (int32_t i = 0; i <= u.length(); i = u.moveIndex32(i, 1)) {
      out.push_back(i);
      // moveIndex32() stops at the end of the text, so without this break i would stay at the
      // length and the loop would not finish.
      if (i == u.length()) break;
    }
    return out;
  }
  // The iterator is kept between calls, so each walk must give it its own text first.
  it->setText(u);
  for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) out.push_back(b);
  return out;
}

template <typename Pred>
std::string trimScalars(std::string_view utf8, Pred strip) {
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  int32_t begin = 0;
  int32_t end = u.length();
  while (begin < end && strip(u.char32At(begin))) begin = u.moveIndex32(begin, 1);
  while (end > begin) {
    // end is exclusive, so the code point to test starts one step before it.
    int32_t prev = u.moveIndex32(end, -1);
    if (!strip(u.char32At(prev))) break;
    end = prev;
  }
  std::string out;
  u.tempSubStringBetween(begin, end).toUTF8String(out);
  return out;
}

}  // namespace

std::string trimHorizontal(std::string_view utf8) {
  return trimScalars(utf8, [](UChar32 c) { return c == u'\t' || u_charType(c) == U_SPACE_SEPARATOR; });
}

std::string collapseSpaces(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // No byte of a multi-byte UTF-8 sequence equals a space, so comparing single bytes cannot cut a
  // character.
  for (char c : utf8)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

std::string trimWhiteSpace(std::string_view utf8) {
  return trimScalars(utf8, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

std::size_t graphemeCount(std::string_view utf8) {
  if (utf8.empty()) return 0;
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  auto b = boundaries(u);
  return b.empty() ? 0 : b.size() - 1;
}

std::vector<std::string> graphemes(std::string_view utf8) {
  std::vector<std::string> out;
  if (utf8.empty()) return out;
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  auto b = boundaries(u);
  // Written as i + 1 because b.size() - 1 would wrap around for an empty b.
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    std::string piece;
    u.tempSubStringBetween(b[i], b[i + 1]).toUTF8String(piece);
    out.push_back(std::move(piece));
  }
  return out;
}

bool validUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto n = static_cast<int32_t>(bytes.size());
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    // Moves i past the sequence it read, which is why the loop has no step of its own; c is
    // negative when the sequence is ill-formed.
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

bool breaksTextLayout(char32_t c) {
  // The first range includes tab and line feed, which the log's oneLine() relies on to escape
  // them.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x061C || c == 0x200E ||
         c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string wellFormedUtf8(std::string_view bytes) {
  if (validUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto n = static_cast<int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
  for (int32_t i = 0; i < n;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(p, i, n, c);
    // U+FFFD in UTF-8. i is already past the bad sequence, so a cut-off E2 82 gives one mark, not
    // two.
    if (c < 0) out += "\xEF\xBF\xBD";
    else out.append(bytes.data() + start, static_cast<std::size_t>(i - start));
  }
  return out;
}

std::u32string codePoints(std::string_view utf8) {
  const auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  std::u32string out;
  // A character above U+FFFF takes two units but is pushed once: U+1F600 has length 2 and gives
  // one element.
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) out.push_back(static_cast<char32_t>(u.char32At(i)));
  return out;
}

}  // namespace zarvo
