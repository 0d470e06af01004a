/*
 * Builds the user's message for a failure once, in the constructor, from its kind, status and
 * detail, so that xabar() later only hands out a stored string. A provider's own words first pass
 * through xavfsizMatn, which turns outside bytes into one short line. matnsizXabar works
 * afterwards on the finished error and swaps the text by its kind alone.
 */
#include "ai/llm_xato.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

#include "core/text_units.h"
#include "net/download.h"

namespace zarvo {
namespace {

std::string xavfsizMatn(std::string_view s) {
  std::string natija;
  std::size_t belgi = 0;
  const auto* b = reinterpret_cast<const std::uint8_t*>(s.data());
  // U8_NEXT counts in int32_t, so the length is capped before the cast.
  const auto n = static_cast<int32_t>(std::min<std::size_t>(s.size(), INT32_MAX));
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U8_NEXT(b, i, n, c);
    if (c < 0) c = 0xFFFD;
    // Comes before the test that drops characters, so that a line break still parts two words:
    // "a\nb" gives "a b", not "ab".
    if (c == '\t' || c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029) c = ' ';
    if (breaksTextLayout(static_cast<char32_t>(c))) continue;
    // Reached only when one more kept character has arrived: 300 characters stay whole, and the
    // 301st is replaced by the mark. Spaces are counted before collapseSpaces joins them, so the
    // result can be shorter.
    if (belgi == LLMXato::kTafsilotBelgi) {
      natija += "…";
      break;
    }
    char bayt[4];
    int32_t k = 0;
    U8_APPEND_UNSAFE(bayt, k, c);
    natija.append(bayt, static_cast<std::size_t>(k));
    ++belgi;
  }
  return trimWhiteSpace(collapseSpaces(natija));
}

std::string matni(LLMXato::Tur tur, int holat, const std::string& tafsilot) {
  using T = LLMXato::Tur;
  switch (tur) {
    case T::modelTopilmadi: return "Model topilmadi: «" + tafsilot + "». Sozlamalarda model nomini tekshiring.";
    case T::server:
      return holat == 0 ? "Provayder xatosi. Keyinroq urinib koʻring."
                        : "Provayder xatosi (" + std::to_string(holat) + "). Keyinroq urinib koʻring.";
    case T::kalitYoq: return "API kalit kiritilmagan. Sozlamalar → LLM boʻlimiga oʻting.";
    case T::notogriKalit: return "API kalit notoʻgʻri yoki muddati tugagan.";
    case T::limit: return "Provayder limiti tugadi. Biroz kutib qayta urinib koʻring.";
    case T::tarmoq:
    case T::uzildi: return "Internetga ulanish yoʻq. Matn xom holda qoldi.";
    // The model download's words for the same failures.
    case T::serverTopilmadi: return networkErrorText(HttpError::resolve);
    case T::ulanmadi: return networkErrorText(HttpError::connect);
    case T::javobOqilmadi: return "Provayder javobini oʻqib boʻlmadi.";
    case T::provayder:
      return tafsilot.empty() ? "Provayder xatosi. Keyinroq urinib koʻring."
                              : "Provayder xatosi: «" + tafsilot + "». Keyinroq urinib koʻring.";
    case T::kalitYaroqsiz:
      return "API kalitda yaroqsiz belgi bor (masalan, qator oxiri). Sozlamalarda kalitni qayta kiriting.";
    case T::bekorQilindi: return kBekorQilindiMatni;
  }
  return {};
}

}  // namespace

LLMXato LLMXato::provayder(std::string_view xabar) { return LLMXato(Tur::provayder, 0, xavfsizMatn(xabar)); }

std::string matnsizXabar(const Error<LLMXato::Tur>& xato) {
  if (xato.kind == LLMXato::Tur::tarmoq || xato.kind == LLMXato::Tur::uzildi) return "Internetga ulanish yoʻq.";
  return xato.text;
}

// matni() reads the members, as the parameter has been moved from by then; this needs xabar_ to be
// declared after the other three.
LLMXato::LLMXato(Tur tur, int holat, std::string tafsilot)
    : tur_(tur), holat_(holat), tafsilot_(std::move(tafsilot)), xabar_(matni(tur_, holat_, tafsilot_)) {}

}  // namespace zarvo
