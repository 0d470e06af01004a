/*
 * Turns the text kind into its stored word and back; both directions must keep the same words.
 */
#include "studio/hujjat.h"

namespace zarvo {

std::string_view matnTuriQiymati(MatnTuri tur) { return tur == MatnTuri::chiroyli ? "matn" : "xom"; }

std::optional<MatnTuri> matnTuriDan(std::string_view qiymat) {
  if (qiymat == "matn") return MatnTuri::chiroyli;
  if (qiymat == "xom") return MatnTuri::xom;
  return std::nullopt;
}

}  // namespace zarvo
