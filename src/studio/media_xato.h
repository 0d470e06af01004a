// MediaXato: why a media file could not be measured or read, with the message the user sees.
#pragma once

#include <string>

namespace zarvo {

struct MediaXato {
  enum class Tur { ochilmadi, audioYoliYoq, bosh, oqishXatosi, bekorQilindi };

  Tur tur;
  std::string kengaytma;  // ochilmadi: the file's extension, lower-cased, without the dot

  static MediaXato ochilmadi(std::string kengaytma) { return {Tur::ochilmadi, std::move(kengaytma)}; }
  static MediaXato audioYoliYoq() { return {Tur::audioYoliYoq, {}}; }
  static MediaXato bosh() { return {Tur::bosh, {}}; }
  static MediaXato oqishXatosi() { return {Tur::oqishXatosi, {}}; }
  static MediaXato bekorQilindi() { return {Tur::bekorQilindi, {}}; }

  // The Uzbek message shown to the user.
  std::string xabar() const;

  bool operator==(const MediaXato&) const = default;
};

}  // namespace zarvo
