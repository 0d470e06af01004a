#include "studio/media_xato.h"

#include "core/result.h"

namespace zarvo {

std::string MediaXato::xabar() const {
  switch (tur) {
    case Tur::ochilmadi:
      return "«." + kengaytma + "» fayllari qoʻllab-quvvatlanmaydi. " +
             "mp4, mov, m4a, mp3, wav yoki flac faylini tanlang.";
    case Tur::audioYoliYoq:
      return "Bu faylda ovoz yoʻli topilmadi.";
    case Tur::bosh:
      return "Fayl boʻsh.";
    case Tur::oqishXatosi:
      return "Faylni oʻqib boʻlmadi — u buzilgan boʻlishi mumkin.";
    case Tur::bekorQilindi:
      return bekorQilindiMatni;
  }
  return {};
}

}  // namespace zarvo
