// The ICU pieces the sentence splitter (matn_boluvchi) and the link detector share: UTF-8 and
// UTF-16 conversion, the character classes they test, and a walk over a text by user-perceived
// characters. Invalid UTF-8 becomes U+FFFD. Any thread: the character iterator is one per thread.
#pragma once

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <string_view>

namespace zarvo::unicode_text {

inline std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

inline icu::UnicodeString utf16(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

inline bool harfmi(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_ALPHABETIC); }
inline bool raqammi(UChar32 c) { return u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE; }
inline bool boshJoymi(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

// This thread's character iterator, made at first use: making one costs more than running it over
// a short sentence, and a text may hold hundreds of thousands of them. Null when ICU fails.
inline icu::BreakIterator* belgiIteratori() {
  thread_local const std::unique_ptr<icu::BreakIterator> it = [] {
    UErrorCode st = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> b(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), st));
    return U_SUCCESS(st) ? std::move(b) : nullptr;
  }();
  return it.get();
}

// Calls f(bosh, oxir) for each user-perceived character [bosh, oxir) of s, in order, until f
// answers false. f must not walk characters itself (the iterator is this thread's one).
template <typename F>
void belgilarBoyicha(const icu::UnicodeString& s, F f) {
  icu::BreakIterator* it = belgiIteratori();
  if (!it) {
    for (int32_t i = 0; i < s.length();) {
      const int32_t j = s.moveIndex32(i, 1);
      if (!f(i, j)) return;
      i = j;
    }
    return;
  }
  it->setText(s);
  int32_t bosh = it->first();
  for (int32_t oxir = it->next(); oxir != icu::BreakIterator::DONE; oxir = it->next()) {
    if (!f(bosh, oxir)) return;
    bosh = oxir;
  }
}

// Whether a character of s starts with a letter or a digit.
inline bool harfYokiRaqamBor(const icu::UnicodeString& s) {
  bool bor = false;
  belgilarBoyicha(s, [&](int32_t bosh, int32_t) {
    const UChar32 c = s.char32At(bosh);
    bor = harfmi(c) || raqammi(c);
    return !bor;
  });
  return bor;
}

}  // namespace zarvo::unicode_text
