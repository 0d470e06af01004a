#include "ai/llm_xato.h"

namespace zarvo {
namespace {

std::string matni(LLMXato::Tur tur, int holat, const std::string& tafsilot) {
  using T = LLMXato::Tur;
  switch (tur) {
    case T::modelTopilmadi: return "Model topilmadi: «" + tafsilot + "». Sozlamalarda model nomini tekshiring.";
    case T::server: return "Provayder xatosi (" + std::to_string(holat) + "). Keyinroq urinib koʻring.";
    case T::kalitYoq: return "API kalit kiritilmagan. Sozlamalar → LLM boʻlimiga oʻting.";
    case T::notogriKalit: return "API kalit notoʻgʻri yoki muddati tugagan.";
    case T::limit: return "Provayder limiti tugadi. Biroz kutib qayta urinib koʻring.";
    case T::tarmoq: return "Internetga ulanish yoʻq. Matn xom holda qoldi.";
    case T::javobOqilmadi: return "Provayder javobini oʻqib boʻlmadi.";
    case T::provayder:
      return tafsilot.empty() ? "Provayder xatosi. Keyinroq urinib koʻring."
                              : "Provayder xatosi: «" + tafsilot + "». Keyinroq urinib koʻring.";
    case T::kalitYaroqsiz:
      return "API kalitda yaroqsiz belgi bor (masalan, qator oxiri). Sozlamalarda kalitni qayta kiriting.";
  }
  return {};
}

}  // namespace

LLMXato::LLMXato(Tur tur, int holat, std::string tafsilot)
    : tur_(tur), holat_(holat), tafsilot_(std::move(tafsilot)), xabar_(matni(tur_, holat_, tafsilot_)) {}

}  // namespace zarvo
