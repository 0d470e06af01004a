// Against the test sound server: a 440 Hz sine source "sine" (the default input, generated: a
// virtual device), a pipe source "pipe" (nothing known about it: other) and a null sink "nul"
// whose monitor records an output.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/audio_devices.h"
#include "audio/pulse_sinov.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

using K = MicDevice::Kind;

const MicDevice* topilgan(const std::vector<MicDevice>& r, const std::string& uid) {
  auto it = std::find_if(r.begin(), r.end(), [&](const MicDevice& d) { return d.uid == uid; });
  return it == r.end() ? nullptr : &*it;
}

TEST(AudioDevices, ListsTheServersSourcesWithKindAndDefault) {
  ASSERT_FALSE(test::pulseSoketi().empty());
  auto royxat = AudioDevices::inputDevices();
  const MicDevice* sine = topilgan(royxat, "sine");
  const MicDevice* pipe = topilgan(royxat, "pipe");
  const MicDevice* monitor = topilgan(royxat, "nul.monitor");
  ASSERT_TRUE(sine && pipe && monitor) << royxat.size() << " devices";
  EXPECT_EQ(*sine, (MicDevice{"sine", "Sine source at 440 Hz", K::virtual_, true}));
  EXPECT_EQ(pipe->kind, K::other);
  EXPECT_FALSE(pipe->isDefault);
  EXPECT_EQ(monitor->kind, K::virtual_);
  EXPECT_EQ(monitor->listLabel(), "Monitor of Null Output   [mikrofon emas!]");
  EXPECT_EQ(std::count_if(royxat.begin(), royxat.end(), [](auto& d) { return d.isDefault; }), 1);

  EXPECT_EQ(AudioDevices::defaultInput(), *sine);
  EXPECT_TRUE(AudioDevices::deviceID("pipe").has_value());
  EXPECT_NE(AudioDevices::deviceID("pipe"), AudioDevices::deviceID("sine"));
  EXPECT_FALSE(AudioDevices::deviceID("sinov_uzilgan_qurilma").has_value());
  EXPECT_FALSE(AudioDevices::deviceID("").has_value());
  EXPECT_EQ(AudioDevices::micState(), AudioDevices::MicState::present);
}

TEST(AudioDevices, SeesDevicesComeAndGo) {
  std::string nom;
  {
    test::SinusManba manba(1000);
    nom = manba.nom();
    EXPECT_TRUE(topilgan(AudioDevices::inputDevices(), nom));
    EXPECT_TRUE(AudioDevices::deviceID(nom).has_value());
  }
  EXPECT_FALSE(topilgan(AudioDevices::inputDevices(), nom));
  EXPECT_FALSE(AudioDevices::deviceID(nom).has_value());
}

TEST(AudioDevices, NoServerGivesEmptyAnswers) {
  test::TempDir bosh;
  test::ScopedEnv server("PULSE_SERVER", "unix:" + (bosh.path() / "yoq").string());
  EXPECT_TRUE(AudioDevices::inputDevices().empty());
  EXPECT_FALSE(AudioDevices::defaultInput().has_value());
  EXPECT_FALSE(AudioDevices::deviceID("sine").has_value());
  EXPECT_EQ(AudioDevices::micState(), AudioDevices::MicState::noServer);
}

TEST(AudioDevices, ServerThatNeverAnswersGivesEmptyAnswers) {
  test::UshlabTuruvchiSoket soket;
  test::ScopedEnv server("PULSE_SERVER", soket.manzil());
  EXPECT_TRUE(AudioDevices::inputDevices().empty());
}

}  // namespace
}  // namespace zarvo
