/*
 * Finds the parts of a text that must stay as written. himoyalar collects candidates from three
 * scans: addresses by their prefix, e-mail addresses outwards from each @, and handles by a
 * regular expression. It then drops those that cut through a character, sorts the rest by start
 * and keeps the first of any that overlap. The scan order matters, because it decides which
 * candidate wins when two start at the same place. The compiled pattern is shared by all threads,
 * while the matcher, which holds state, is one per thread.
 */
#include "translation/link_detector.h"

#include <unicode/regex.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "translation/unicode_text.h"

namespace zarvo::LinkDetector {
namespace {

using icu::UnicodeString;
using namespace unicode_text;

// Steps back a whole code point, so a letter stored as a surrogate pair is seen as a letter and
// not as half of one.
bool sozIchidami(const UnicodeString& s, int32_t i) {
  if (i == 0) return false;
  const UChar32 c = s.char32At(s.moveIndex32(i, -1));
  return harfmi(c) || raqammi(c);
}

// p at i, in any case; bosh is the unit at i in lower case, which alone turns away almost every place
// before the costlier comparison.
bool boshlanadimi(const UnicodeString& s, int32_t i, UChar32 bosh, std::u16string_view p) {
  const auto n = static_cast<int32_t>(p.size());
  // p must begin in lower case, because its first unit is compared with bosh without folding. The
  // length test keeps the comparison inside s.
  return bosh == p[0] && s.length() - i >= n && s.caseCompare(i, n, p.data(), 0, n, U_FOLD_CASE_DEFAULT) == 0;
}

bool manzilBelgisimi(UChar32 c) {
  if (boshJoymi(c) || u_iscntrl(c)) return false;
  switch (c) {
    case '<': case '>': case '"': case 0x00AB: case 0x00BB: case 0x201C: case 0x201D: case 0x201E:
      return false;
    default:
      return true;
  }
}

// Trailing punctuation belongs to the sentence, and a closing bracket only when the address has
// more of it than of its opening one. The brackets are counted once; taking a closing bracket off
// the end takes it off its count.
int32_t manzilOxiri(const UnicodeString& s, int32_t bosh, int32_t oxir) {
  constexpr std::u16string_view ochuvchilar = u"([{", yopuvchilar = u")]}";
  std::array<int32_t, 3> ochiq{}, yopiq{};
  for (int32_t i = bosh; i < oxir; ++i) {
    const UChar c = s.charAt(i);
    if (const auto k = ochuvchilar.find(c); k != std::u16string_view::npos) ++ochiq[k];
    if (const auto k = yopuvchilar.find(c); k != std::u16string_view::npos) ++yopiq[k];
  }
  // With the body "a/(b))." the full stop goes first, then one bracket since 2 closing exceed 1
  // opening; at 1 against 1 the loop stops and leaves "a/(b)".
  while (oxir > bosh) {
    const UChar c = s.charAt(oxir - 1);
    if (std::u16string_view(u".,:;!?'\u2019").find(c) != std::u16string_view::npos) {
      --oxir;
      continue;
    }
    const auto k = yopuvchilar.find(c);
    if (k == std::u16string_view::npos || yopiq[k] <= ochiq[k]) break;
    --yopiq[k];
    --oxir;
  }
  return oxir;
}

void manzillar(const UnicodeString& s, std::vector<Qism>& natija) {
  static constexpr std::u16string_view kPrefikslar[] = {u"https://", u"http://", u"ftp://", u"www."};
  const char16_t* birliklar = s.getBuffer();
  for (int32_t i = 0; i < s.length();) {
    std::size_t topildi = 0;  // the length of the scheme found
    const UChar32 bosh = u_tolower(birliklar[i]);
    for (const std::u16string_view p : kPrefikslar) {
      if (boshlanadimi(s, i, bosh, p)) {
        topildi = p.size();
        break;
      }
    }
    // A prefix in the middle of a word starts no address.
    if (topildi > 0 && sozIchidami(s, i)) topildi = 0;
    if (topildi == 0) {
      i = s.moveIndex32(i, 1);
      continue;
    }
    const int32_t tana = i + static_cast<int32_t>(topildi);
    int32_t j = tana;
    while (j < s.length() && manzilBelgisimi(s.char32At(j))) j = s.moveIndex32(j, 1);
    // Trimming stops at tana, so it can't eat into the prefix. A body of punctuation alone, such
    // as "...", shrinks to nothing and is rejected below.
    const int32_t oxir = manzilOxiri(s, tana, j);
    if (oxir > tana && harfYokiRaqamBor(UnicodeString(s, tana, oxir - tana))) {
      natija.push_back({i, oxir});
      i = oxir;
    } else {
      // Going past the whole run just examined keeps it from being read again, so the scan stays
      // linear.
      i = std::max(j, i + 1);
    }
  }
}

// Takes a single UTF-16 unit: only ASCII is accepted, so the walk to the left can't stop inside a
// surrogate pair.
bool lokalBelgimi(UChar c) { return (c < 0x80 && u_isalnum(c)) || std::u16string_view(u"._%+-").find(c) != std::u16string_view::npos; }
bool domenBelgimi(UChar32 c) { return u_isalnum(c) || c == '-' || c == '.'; }

void pochtalar(const UnicodeString& s, std::vector<Qism>& natija) {
  // Each @ is widened to the left over local characters and to the right over domain characters;
  // then leading dots, and trailing dots and hyphens, are given back to the sentence.
  for (int32_t k = s.indexOf(u'@'); k >= 0; k = s.indexOf(u'@', k + 1)) {
    int32_t l = k;
    while (l > 0 && lokalBelgimi(s.charAt(l - 1))) --l;
    while (l < k && s.charAt(l) == '.') ++l;
    // Nothing but dots, or nothing at all, stood before the @.
    if (l == k) continue;
    int32_t r = k + 1;
    while (r < s.length() && domenBelgimi(s.char32At(r))) r = s.moveIndex32(r, 1);
    while (r > k + 1 && (s.charAt(r - 1) == '.' || s.charAt(r - 1) == '-')) --r;
    const UnicodeString domen(s, k + 1, r - k - 1);
    const int32_t nuqta = domen.lastIndexOf(u'.');
    // nuqta is -1 without a dot and 0 when the domain starts with one; both are refused, as are
    // two dots in a row. "b.uz" gives 1, and "uz" is checked next.
    if (nuqta <= 0 || domen.indexOf(u"..", 2, 0) >= 0) continue;
    const UnicodeString oxirgi(domen, nuqta + 1);
    if (oxirgi.length() < 2) continue;
    bool harflar = true;
    // The last label must be letters throughout, so a numeric ending such as ".12" makes no e-mail
    // address.
    for (int32_t i = 0; i < oxirgi.length(); i = oxirgi.moveIndex32(i, 1)) harflar = harflar && harfmi(oxirgi.char32At(i));
    if (harflar) natija.push_back({l, r});
  }
}

const icu::RegexPattern* handleNaqsh() {
  // Compiled once, on first use. A failure is kept as null, and himoyalar then goes without
  // handles.
  static std::unique_ptr<icu::RegexPattern> naqsh = [] {
    UErrorCode st = U_ZERO_ERROR;
    UParseError pe;
    std::unique_ptr<icu::RegexPattern> p(
        icu::RegexPattern::compile(UnicodeString(u"[@#][\\p{L}\\p{N}_]{2,}"), 0, pe, st));
    return U_SUCCESS(st) ? std::move(p) : nullptr;
  }();
  return naqsh.get();
}

// The handle matcher of this thread, made once like the iterators; null when ICU fails.
icu::RegexMatcher* handleTopuvchi() {
  thread_local const std::unique_ptr<icu::RegexMatcher> m = []() -> std::unique_ptr<icu::RegexMatcher> {
    const icu::RegexPattern* naqsh = handleNaqsh();
    if (!naqsh) return nullptr;
    UErrorCode st = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> r(naqsh->matcher(st));
    return U_SUCCESS(st) ? std::move(r) : nullptr;
  }();
  return m.get();
}

}  // namespace

std::vector<Qism> himoyalar(const UnicodeString& s) {
  std::vector<Qism> topilgan;
  manzillar(s, topilgan);
  pochtalar(s, topilgan);
  if (icu::RegexMatcher* m = handleTopuvchi()) {
    UErrorCode st = U_ZERO_ERROR;
    // The matcher refers to s without copying it, so it has to be reset for each text before find.
    m->reset(s);
    while (U_SUCCESS(st) && m->find(st) && U_SUCCESS(st)) topilgan.push_back({m->start(st), m->end(st)});
  }
  // One flag per offset, plus one for the end of the text, lets both ends of a range be checked
  // without searching.
  std::vector<bool> chegaralar(static_cast<std::size_t>(s.length()) + 1, false);
  if (icu::BreakIterator* it = belgiIteratori()) {
    it->setText(s);
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) chegaralar[static_cast<std::size_t>(b)] = true;
  } else {
    // Without the iterator, code point starts stand in for character boundaries, which still keeps
    // surrogate pairs whole.
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) chegaralar[static_cast<std::size_t>(i)] = true;
  }
  // The loop above stops before the end offset, and a range may end there.
  chegaralar.back() = true;
  std::erase_if(topilgan, [&](const Qism& q) {
    return !chegaralar[static_cast<std::size_t>(q.bosh)] || !chegaralar[static_cast<std::size_t>(q.oxir)];
  });
  // Stability keeps the scan order for equal starts, so a web address goes before an e-mail
  // address found at the same place.
  std::stable_sort(topilgan.begin(), topilgan.end(), [](const Qism& a, const Qism& b) { return a.bosh < b.bosh; });
  std::vector<Qism> natija;
  for (const Qism& q : topilgan) {
    // Kept ranges don't overlap and are in order, so comparing with the last one is enough. Ranges
    // that merely touch are both kept.
    if (natija.empty() || q.bosh >= natija.back().oxir) natija.push_back(q);
  }
  return natija;
}

}  // namespace zarvo::LinkDetector
