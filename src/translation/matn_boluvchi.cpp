#include "translation/matn_boluvchi.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <string_view>

#include "core/text_units.h"
#include "translation/link_detector.h"
#include "translation/unicode_text.h"

namespace zarvo {
namespace {

using icu::UnicodeString;
using LinkDetector::Qism;
using LinkDetector::himoyalar;
using namespace unicode_text;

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

// This thread's sentence iterator, made at first use as its character iterator is
// (unicode_text.h). Null when ICU fails.
icu::BreakIterator* jumlaIteratori() {
  thread_local const std::unique_ptr<icu::BreakIterator> it = [] {
    UErrorCode st = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> b(icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), st));
    return U_SUCCESS(st) ? std::move(b) : nullptr;
  }();
  return it.get();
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
