/*
 * Checks how a sound source's properties are turned into a kind of microphone, and how that kind
 * then decides the badge, the warning and the label in the device list. It works on plain values
 * and needs no sound server.
 */
#include <gtest/gtest.h>

#include "audio/audio_devices.h"
#include "audio/mic_device.h"

namespace zarvo {
namespace {

using K = MicDevice::Kind;

TEST(MicDevice, KindFromSourceProperties) {
  struct Holat {
    SourceProperties x;
    K kutilgan;
  } holatlar[] = {
      {{"alsa", "pci", "internal", "sound"}, K::builtIn},
      {{"alsa", "", "internal", "sound"}, K::builtIn},
      {{"alsa", "isa", "", "sound"}, K::builtIn},
      {{"alsa", "usb", "webcam", "sound"}, K::usb},
      {{"bluez", "", "headset", "sound"}, K::bluetooth},
      {{"", "bluetooth", "", "sound"}, K::bluetooth},
      {{"", "", "", "filter"}, K::aggregate},   // echo-cancel, remap over a microphone
      {{"", "", "", "abstract"}, K::virtual_},  // generated sound
      {{"", "firewire", "", "sound"}, K::other},
      {{}, K::other},
  };
  // A usb bus decides even for a webcam, bluetooth is known by its api or its bus alone, and an
  // unknown bus or no properties at all give other.
  for (const auto& h : holatlar) {
    EXPECT_EQ(sourceKind(h.x), h.kutilgan) << h.x.api << "/" << h.x.bus << "/" << h.x.formFactor << "/" << h.x.deviceClass;
  }
}

TEST(MicDevice, BadgesWarningsAndListLabel) {
  // The label is the name, then the badge in brackets, then the default mark; an empty badge
  // leaves no brackets or gap.
  EXPECT_EQ(MicDevice({"bt", "Quloqchin", K::bluetooth, true}).listLabel(), "Quloqchin   [sifat past]   (standart)");
  EXPECT_EQ(MicDevice({"m", "Monitor", K::virtual_, false}).listLabel(), "Monitor   [mikrofon emas!]");
  EXPECT_EQ(MicDevice({"a", "Filtr", K::aggregate, false}).listLabel(), "Filtr   [virtual]");
  EXPECT_EQ(MicDevice({"i", "Ichki", K::builtIn, true}).listLabel(), "Ichki   (standart)");
  for (K k : {K::builtIn, K::usb, K::other}) {
    EXPECT_EQ(badge(k), "");
    EXPECT_EQ(warning(k), "");
  }
  EXPECT_EQ(warning(K::aggregate), "Birlashtirilgan (aggregate) qurilma — kutilmagan natija berishi mumkin.");
  EXPECT_TRUE(warning(K::bluetooth).starts_with("Bluetooth mikrofon: ovoz sifati past"));
  EXPECT_TRUE(warning(K::virtual_).starts_with("Bu haqiqiy mikrofon emas — virtual qurilma"));
}

}  // namespace
}  // namespace zarvo
