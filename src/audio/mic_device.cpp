/*
 * Turns a device's kind into the Uzbek texts shown to the user: a short badge, which listLabel()
 * puts after the name, and a longer warning.
 */
#include "audio/mic_device.h"

namespace zarvo {

// The badge and the default mark bring their own leading blanks, so the parts are joined without
// separators: a default Bluetooth device named "A" gives "A   [sifat past]   (standart)".
std::string MicDevice::listLabel() const {
  std::string label = name;
  label += badge(kind);
  if (isDefault) label += "   (standart)";
  return label;
}

std::string_view badge(MicDevice::Kind kind) {
  switch (kind) {
    case MicDevice::Kind::bluetooth:
      return "   [sifat past]";
    case MicDevice::Kind::virtual_:
      return "   [mikrofon emas!]";
    case MicDevice::Kind::aggregate:
      return "   [virtual]";
    case MicDevice::Kind::builtIn:
    case MicDevice::Kind::usb:
    case MicDevice::Kind::other:
      break;
  }
  return "";
}

// The returned view points at a string literal, so it stays valid after the device is gone.
std::string_view warning(MicDevice::Kind kind) {
  switch (kind) {
    case MicDevice::Kind::bluetooth:
      return "Bluetooth mikrofon: ovoz sifati past boʻladi va matn xato chiqishi mumkin. Iloji boʻlsa "
             "ichki yoki simli mikrofonni tanlang.";
    case MicDevice::Kind::virtual_:
      return "Bu haqiqiy mikrofon emas — virtual qurilma (masalan, virtual audio kabel). U tizim ovozini uzatadi, "
             "gapirganingizni eshitmaydi.";
    case MicDevice::Kind::aggregate:
      return "Birlashtirilgan (aggregate) qurilma — kutilmagan natija berishi mumkin.";
    case MicDevice::Kind::builtIn:
    case MicDevice::Kind::usb:
    case MicDevice::Kind::other:
      break;
  }
  return "";
}

}  // namespace zarvo
