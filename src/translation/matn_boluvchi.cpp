#include "translation/matn_boluvchi.h"

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/text_units.h"

namespace zarvo {
namespace {

using icu::UnicodeString;

// A range of UTF-16 units of one text.
struct Qism {
  int32_t bosh;
  int32_t oxir;
};

std::string utf8(const UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

UnicodeString utf16(std::string_view s) {
  return UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

bool harfmi(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_ALPHABETIC); }
bool raqammi(UChar32 c) { return u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE; }
bool boshJoymi(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

bool tinishmi(UChar32 c) {
  switch (u_charType(c)) {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
      return true;
    default:
      return false;
  }
}

bool emojimi(UChar32 c) {
  return u_hasBinaryProperty(c, UCHAR_EMOJI) || u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) ||
         (c >= 0x1F1E6 && c <= 0x1F1FF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F000 && c <= 0x1FAFF);
}

// Space separators and the tab.
bool boshliqmi(UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }

// Blanks, line feeds and the other line and paragraph ends.
bool boshliqYokiQatormi(UChar32 c) {
  if (boshliqmi(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
  const int8_t t = u_charType(c);
  return t == U_LINE_SEPARATOR || t == U_PARAGRAPH_SEPARATOR;
}

template <typename Sinf>
UnicodeString kesib(const UnicodeString& s, Sinf sinf) {
  int32_t b = 0, e = s.length();
  while (b < e && sinf(s.char32At(b))) b = s.moveIndex32(b, 1);
  while (e > b) {
    const int32_t oldingi = s.moveIndex32(e, -1);
    if (!sinf(s.char32At(oldingi))) break;
    e = oldingi;
  }
  return UnicodeString(s, b, e - b);
}

UnicodeString boshliqsiz(const UnicodeString& s) { return kesib(s, boshliqmi); }
UnicodeString qatorsiz(const UnicodeString& s) { return kesib(s, boshliqYokiQatormi); }

// One iterator of each kind per thread, made at first use: making one costs more than running it
// over a short sentence, and a text may hold hundreds of thousands of them. Null when ICU fails.
icu::BreakIterator* belgiIteratori() {
  thread_local const std::unique_ptr<icu::BreakIterator> it = [] {
    UErrorCode st = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> b(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), st));
    return U_SUCCESS(st) ? std::move(b) : nullptr;
  }();
  return it.get();
}

icu::BreakIterator* jumlaIteratori() {
  thread_local const std::unique_ptr<icu::BreakIterator> it = [] {
    UErrorCode st = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> b(icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), st));
    return U_SUCCESS(st) ? std::move(b) : nullptr;
  }();
  return it.get();
}

// Calls f(bosh, oxir) for each user-perceived character [bosh, oxir) of s, in order, until f
// answers false. f must not walk characters itself (the iterator is this thread's one).
template <typename F>
void belgilarBoyicha(const UnicodeString& s, F f) {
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

bool harfYokiRaqamBor(const UnicodeString& s) {
  bool bor = false;
  belgilarBoyicha(s, [&](int32_t bosh, int32_t) {
    const UChar32 c = s.char32At(bosh);
    bor = harfmi(c) || raqammi(c);
    return !bor;
  });
  return bor;
}

// ---- The link detector: web addresses with a scheme or starting "www.", and e-mail addresses.

bool sozIchidami(const UnicodeString& s, int32_t i) {
  if (i == 0) return false;
  const UChar32 c = s.char32At(s.moveIndex32(i, -1));
  return harfmi(c) || raqammi(c);
}

// p at i, in any case; bosh is the unit at i in lower case, which alone turns away almost every place
// before the costlier comparison.
bool boshlanadimi(const UnicodeString& s, int32_t i, UChar32 bosh, std::u16string_view p) {
  const auto n = static_cast<int32_t>(p.size());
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
    if (topildi > 0 && sozIchidami(s, i)) topildi = 0;
    if (topildi == 0) {
      i = s.moveIndex32(i, 1);
      continue;
    }
    const int32_t tana = i + static_cast<int32_t>(topildi);
    int32_t j = tana;
    while (j < s.length() && manzilBelgisimi(s.char32At(j))) j = s.moveIndex32(j, 1);
    const int32_t oxir = manzilOxiri(s, tana, j);
    if (oxir > tana && harfYokiRaqamBor(UnicodeString(s, tana, oxir - tana))) {
      natija.push_back({i, oxir});
      i = oxir;
    } else {
      i = std::max(j, i + 1);
    }
  }
}

bool lokalBelgimi(UChar c) { return (c < 0x80 && u_isalnum(c)) || std::u16string_view(u"._%+-").find(c) != std::u16string_view::npos; }
bool domenBelgimi(UChar32 c) { return u_isalnum(c) || c == '-' || c == '.'; }

void pochtalar(const UnicodeString& s, std::vector<Qism>& natija) {
  for (int32_t k = s.indexOf(u'@'); k >= 0; k = s.indexOf(u'@', k + 1)) {
    int32_t l = k;
    while (l > 0 && lokalBelgimi(s.charAt(l - 1))) --l;
    while (l < k && s.charAt(l) == '.') ++l;
    if (l == k) continue;
    int32_t r = k + 1;
    while (r < s.length() && domenBelgimi(s.char32At(r))) r = s.moveIndex32(r, 1);
    while (r > k + 1 && (s.charAt(r - 1) == '.' || s.charAt(r - 1) == '-')) --r;
    const UnicodeString domen(s, k + 1, r - k - 1);
    const int32_t nuqta = domen.lastIndexOf(u'.');
    if (nuqta <= 0 || domen.indexOf(u"..", 2, 0) >= 0) continue;
    const UnicodeString oxirgi(domen, nuqta + 1);
    if (oxirgi.length() < 2) continue;
    bool harflar = true;
    for (int32_t i = 0; i < oxirgi.length(); i = oxirgi.moveIndex32(i, 1)) harflar = harflar && harfmi(oxirgi.char32At(i));
    if (harflar) natija.push_back({l, r});
  }
}

const icu::RegexPattern* handleNaqsh() {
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

std::vector<Qism> himoyalar(const UnicodeString& s) {
  std::vector<Qism> topilgan;
  manzillar(s, topilgan);
  pochtalar(s, topilgan);
  if (icu::RegexMatcher* m = handleTopuvchi()) {
    UErrorCode st = U_ZERO_ERROR;
    m->reset(s);
    while (U_SUCCESS(st) && m->find(st) && U_SUCCESS(st)) topilgan.push_back({m->start(st), m->end(st)});
  }
  std::vector<bool> chegaralar(static_cast<std::size_t>(s.length()) + 1, false);
  if (icu::BreakIterator* it = belgiIteratori()) {
    it->setText(s);
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) chegaralar[static_cast<std::size_t>(b)] = true;
  } else {
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) chegaralar[static_cast<std::size_t>(i)] = true;
  }
  chegaralar.back() = true;
  std::erase_if(topilgan, [&](const Qism& q) {
    return !chegaralar[static_cast<std::size_t>(q.bosh)] || !chegaralar[static_cast<std::size_t>(q.oxir)];
  });
  std::stable_sort(topilgan.begin(), topilgan.end(), [](const Qism& a, const Qism& b) { return a.bosh < b.bosh; });
  std::vector<Qism> natija;
  for (const Qism& q : topilgan) {
    if (natija.empty() || q.bosh >= natija.back().oxir) natija.push_back(q);
  }
  return natija;
}

// ---- Pieces.

// The pieces of one line as they are made, in order. A plain piece without a letter or a digit
// right after a sentence joins that sentence's qoshimcha; protected ranges never do.
class Bolaklar {
 public:
  explicit Bolaklar(std::size_t kamida) { natija_.reserve(kamida); }

  void qosh(Bolak b, bool himoyali) {
    if (b.tur == Bolak::Tur::xom && !himoyali && oxirgisiJumla_) {
      natija_.back().qoshimcha += " " + utf8(boshliqsiz(utf16(b.matn)));
      return;
    }
    oxirgisiJumla_ = b.tur == Bolak::Tur::jumla;
    natija_.push_back(std::move(b));
  }
  std::vector<Bolak> ol() && { return std::move(natija_); }

 private:
  std::vector<Bolak> natija_;
  bool oxirgisiJumla_ = false;
};

Bolak bolakYasa(const UnicodeString& parcha) {
  UnicodeString matn, emoji;
  belgilarBoyicha(parcha, [&](int32_t bosh, int32_t oxir) {
    const UChar32 c = parcha.char32At(bosh);
    if (c == 0x2014 || c == 0x2013) {
      matn.append(u'-');
      matn.append(parcha, bosh + U16_LENGTH(c), oxir - bosh - U16_LENGTH(c));
    } else if (!harfmi(c) && !raqammi(c) && !tinishmi(c) && !boshJoymi(c) && emojimi(c)) {
      emoji.append(parcha, bosh, oxir - bosh);
    } else {
      matn.append(parcha, bosh, oxir - bosh);
    }
    return true;
  });
  matn = boshliqsiz(utf16(collapseSpaces(utf8(matn))));
  if (!harfYokiRaqamBor(matn)) return Bolak::xom(utf8(parcha));
  const UnicodeString e = boshliqsiz(emoji);
  return Bolak::jumla(utf8(matn), e.isEmpty() ? std::string() : " " + utf8(e));
}

// The sentence [bosh, oxir) of the line, cut at its protected ranges `oraliqlar` (offsets in the line).
void himoyaBoyichaAjrat(const UnicodeString& satr, int32_t bosh, int32_t oxir, const Qism* oraliqlar,
                        std::size_t soni, Bolaklar& natija) {
  auto oddiy = [&](int32_t b, int32_t e) {
    const UnicodeString parcha(satr, b, e - b);
    if (!boshliqsiz(parcha).isEmpty()) natija.qosh(bolakYasa(parcha), false);
  };
  int32_t joy = bosh;
  for (std::size_t i = 0; i < soni; ++i) {
    const Qism& q = oraliqlar[i];
    oddiy(joy, q.bosh);
    natija.qosh(Bolak::xom(utf8(UnicodeString(satr, q.bosh, q.oxir - q.bosh))), true);
    joy = q.oxir;
  }
  oddiy(joy, oxir);
}

// The sentence ends of a line, leaving out every one that would fall inside a protected range
// (the ranges are in text order and do not overlap, so one pass over both does).
std::vector<int32_t> jumlaChegaralari(const UnicodeString& satr, const std::vector<Qism>& oraliqlar) {
  std::vector<int32_t> natija;
  icu::BreakIterator* it = jumlaIteratori();
  if (!it) return {satr.length()};
  it->setText(satr);
  it->first();
  std::size_t r = 0;
  for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) {
    while (r < oraliqlar.size() && oraliqlar[r].oxir <= b) ++r;
    const bool ichida = r < oraliqlar.size() && b > oraliqlar[r].bosh && b < oraliqlar[r].oxir;
    if (!ichida) natija.push_back(b);
  }
  return natija;
}

// Every piece is made once, straight into the line's list, which is sized for the most a line can
// hold (each sentence: its ranges and a piece before, between and after them): a text of a few
// letters between protected ranges holds a piece for every few bytes, and building an intermediate
// list and growing the result step by step made the memory touched, and with it the time, grow
// faster than the text.
std::vector<Bolak> qatorniBol(const UnicodeString& satr) {
  if (boshliqsiz(satr).isEmpty()) return {};
  const std::vector<Qism> oraliqlar = himoyalar(satr);
  const std::vector<int32_t> chegaralar = jumlaChegaralari(satr, oraliqlar);
  Bolaklar natija(2 * oraliqlar.size() + chegaralar.size());
  int32_t bosh = 0;
  std::size_t r = 0;  // the first range not yet behind the sentences taken
  for (int32_t oxir : chegaralar) {
    int32_t b = bosh, e = oxir;
    while (b < e && boshliqYokiQatormi(satr.char32At(b))) b = satr.moveIndex32(b, 1);
    while (e > b && boshliqYokiQatormi(satr.char32At(satr.moveIndex32(e, -1)))) e = satr.moveIndex32(e, -1);
    bosh = oxir;
    if (b == e) continue;
    while (r < oraliqlar.size() && oraliqlar[r].bosh < b) ++r;
    // The sentence's ranges: those starting inside it (in order, not overlapping, so only the last
    // can run past its end, and that one is not protected).
    const std::size_t birinchi = r;
    while (r < oraliqlar.size() && oraliqlar[r].bosh < e) ++r;
    std::size_t soni = r - birinchi;
    if (soni > 0 && oraliqlar[r - 1].oxir > e) --soni;
    himoyaBoyichaAjrat(satr, b, e, oraliqlar.data() + birinchi, soni, natija);
  }
  return std::move(natija).ol();
}

void almashtir(UnicodeString& s, const UnicodeString& nima, const UnicodeString& nimaga) {
  s.findAndReplace(nima, nimaga);
}

}  // namespace

namespace MatnBoluvchi {

Satrlar bol(std::string_view matn) {
  const UnicodeString s = utf16(matn);
  if (qatorsiz(s).isEmpty()) return {};
  Satrlar natija;
  int32_t bosh = 0;
  for (;;) {
    const int32_t lf = s.indexOf(u'\n', bosh);
    const int32_t oxir = lf < 0 ? s.length() : lf;
    // A read-only alias of the line: no copy.
    natija.push_back(qatorniBol(UnicodeString(false, s.getBuffer() + bosh, oxir - bosh)));
    if (lf < 0) break;
    bosh = lf + 1;
  }
  while (!natija.empty() && natija.back().empty()) natija.pop_back();
  return natija;
}

std::vector<std::string> jumlalar(const Satrlar& satrlar) {
  std::vector<std::string> natija;
  for (const auto& satr : satrlar) {
    for (const Bolak& b : satr) {
      if (b.tur == Bolak::Tur::jumla) natija.push_back(b.matn);
    }
  }
  return natija;
}

std::size_t jumlalarSoni(const Satrlar& satrlar) { return jumlalar(satrlar).size(); }

std::string yig(const Satrlar& satrlar, const std::vector<std::string>& tarjimalar) {
  std::string natija;
  std::size_t k = 0;
  for (std::size_t i = 0; i < satrlar.size(); ++i) {
    if (i > 0) natija += '\n';
    bool birinchi = true;
    for (const Bolak& b : satrlar[i]) {
      if (!birinchi) natija += ' ';
      birinchi = false;
      if (b.tur == Bolak::Tur::xom) {
        natija += b.matn;
        continue;
      }
      natija += (k < tarjimalar.size() ? tozala(tarjimalar[k]) : b.matn) + b.qoshimcha;
      ++k;
    }
  }
  return natija;
}

std::string tozala(std::string_view jumla) {
  UnicodeString s = utf16(jumla);
  almashtir(s, u"<unk>", u"");
  for (UChar c : std::u16string_view(u",.:;!?)\u00BB\u201D")) {
    const UChar juft[] = {u' ', c};
    almashtir(s, UnicodeString(juft, 2), UnicodeString(c));
  }
  for (UChar c : std::u16string_view(u"(\u00AB\u201C")) {
    const UChar juft[] = {c, u' '};
    almashtir(s, UnicodeString(juft, 2), UnicodeString(c));
  }
  almashtir(s, u" - ", u" \u2014 ");
  return utf8(boshliqsiz(utf16(collapseSpaces(utf8(s)))));
}

std::vector<Oraliq> himoyalanganlar(std::string_view matn) {
  const UnicodeString s = utf16(matn);
  std::vector<Oraliq> natija;
  // Byte offsets grow piece by piece, each stretch of the text measured once.
  int32_t joy = 0;
  std::size_t bayt = 0;
  auto oting = [&](int32_t gacha) {
    bayt += utf8(UnicodeString(s, joy, gacha - joy)).size();
    joy = gacha;
    return bayt;
  };
  for (const Qism& q : himoyalar(s)) {
    const std::size_t bosh = oting(q.bosh);
    natija.push_back({bosh, oting(q.oxir)});
  }
  return natija;
}

}  // namespace MatnBoluvchi
}  // namespace zarvo
