/*
 * Turns a media failure kind into an error that pairs the kind with a finished Uzbek sentence; the
 * extension matters only to the unsupported-format message.
 */
#include "studio/media_xato.h"

#include <string>

namespace zarvo {
namespace {

std::string xabar(MediaXato tur, std::string_view kengaytma) {
  switch (tur) {
    case MediaXato::ochilmadi:
      return "«." + std::string(kengaytma) + "» fayllari qoʻllab-quvvatlanmaydi. " +
             "mp4, mov, m4a, mp3, wav yoki flac faylini tanlang.";
    case MediaXato::audioYoliYoq:
      return "Bu faylda ovoz yoʻli topilmadi.";
    case MediaXato::bosh:
      return "Fayl boʻsh.";
    case MediaXato::oqishXatosi:
      return "Faylni oʻqib boʻlmadi — u buzilgan boʻlishi mumkin.";
    case MediaXato::bekorQilindi:
      return kBekorQilindiMatni;
    case MediaXato::ozgardi:
      return "Fayl ish davomida oʻzgardi yoki oʻchirildi.";
  }
  // Each enumerator returns above, so only a value outside the enum gets here, and its message is
  // empty.
  return {};
}

}  // namespace

Error<MediaXato> mediaXatosi(MediaXato tur, std::string_view kengaytma) { return {tur, xabar(tur, kengaytma)}; }

}  // namespace zarvo
