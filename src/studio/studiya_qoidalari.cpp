/*
 * Stateless helpers that turn job state, fractions, file names and typed text into what the studio
 * shows or accepts. Each result depends on the arguments alone.
 */
#include "studio/studiya_qoidalari.h"

#include <algorithm>
#include <cmath>

namespace zarvo::StudiyaQoidalari {

// The settings sheet of this desktop has no model item; starting a dictation is what offers the
// speech model's download.
constexpr const char* kModelYoqMatni =
    "Nutq modeli hali yoʻq. «Yozish» boʻlimida yozishni boshlang yoki tugmalar birikmasini bosing: Zarvo "
    "modelni yuklab olishni taklif qiladi.";

std::optional<Rad> radSababi(bool modelTayyor, bool ishBor, bool diktovkaFaol, bool amalBor) {
  if (!modelTayyor) return Rad{"Model topilmadi", kModelYoqMatni};
  if (ishBor) return Rad{"Ish ketmoqda", "Boshqa fayl ustida ish ketmoqda. Tugashini kuting."};
  if (diktovkaFaol) return Rad{"Diktovka ketmoqda", "Diktovka tugashini kuting, keyin faylni qayta tashlang."};
  if (amalBor)
    return Rad{"Amal ketmoqda", "Joriy matn ustida amal tugashini kuting, keyin yangi fayl tashlang."};
  return std::nullopt;
}

std::string progressMatni(double fraction, std::string_view bosqich) {
  // NaN would pass through the clamp, and casting it to int is undefined, so a non-finite fraction
  // shows as 0, infinity included. 0.999 shows as 99%.
  const double foiz = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) * 100 : 0;
  return std::string(bosqich) + "  " + std::to_string(static_cast<int>(std::floor(foiz))) + "%";
}

std::string eksportNomi(std::string_view manbaNomi) {
  // npos means no dot at all: "nutq" becomes "nutq.txt", and ".mp3" becomes ".mp3.txt".
  const auto nuqta = manbaNomi.rfind('.');
  // A leading dot starts a hidden file's name, not an extension.
  const std::string_view asos = nuqta == std::string_view::npos || nuqta == 0 ? manbaNomi : manbaNomi.substr(0, nuqta);
  return std::string(asos) + ".txt";
}

std::string sorovniKes(std::string_view sorov) {
  const auto boshi = sorov.find_first_not_of(" \t");
  // For blank input both searches give npos, which is no usable offset, so it ends here.
  if (boshi == std::string_view::npos) return {};
  const auto oxiri = sorov.find_last_not_of(" \t");
  // Both offsets are inclusive, hence the + 1: "  a b " has boshi 2 and oxiri 4, which gives the 3
  // characters "a b".
  return std::string(sorov.substr(boshi, oxiri - boshi + 1));
}

bool boshmi(std::string_view matn) { return matn.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos; }

}  // namespace zarvo::StudiyaQoidalari
