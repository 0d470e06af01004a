// Against the test sound server: a 440 Hz sine source "sine" (the default input, generated: a
// virtual device), a pipe source "pipe" (nothing known about it: other) and a null sink "nul"
// whose monitor records an output; and against servers of the test's own with no input device.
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

TEST(AudioDevices, ListsTheServersInputsWithKindAndDefaultButNoMonitor) {
  ASSERT_FALSE(test::pulseSoketi().empty());
  auto k = AudioDevices::inputs();
  EXPECT_EQ(k.state, AudioDevices::MicState::present);
  const MicDevice* sine = topilgan(k.devices, "sine");
  const MicDevice* pipe = topilgan(k.devices, "pipe");
  ASSERT_TRUE(sine && pipe) << k.devices.size() << " devices";
  EXPECT_EQ(*sine, (MicDevice{"sine", "Sine source at 440 Hz", K::virtual_, true}));
  EXPECT_EQ(pipe->kind, K::other);
  EXPECT_FALSE(pipe->isDefault);
  EXPECT_FALSE(topilgan(k.devices, "nul.monitor"));
  EXPECT_EQ(std::count_if(k.devices.begin(), k.devices.end(), [](auto& d) { return d.isDefault; }), 1);
  EXPECT_EQ(k.defaultInput, *sine);

  EXPECT_TRUE(AudioDevices::deviceID("pipe").has_value());
  EXPECT_NE(AudioDevices::deviceID("pipe"), AudioDevices::deviceID("sine"));
  EXPECT_FALSE(AudioDevices::deviceID("nul.monitor").has_value());
  EXPECT_FALSE(AudioDevices::deviceID("sinov_uzilgan_qurilma").has_value());
  EXPECT_FALSE(AudioDevices::deviceID("").has_value());
}

// A server whose default source is the monitor of its output, as a desktop whose microphone was
// taken away may be left: the default input is the input device it does have.
TEST(AudioDevices, AMonitorAsTheServersDefaultGivesWayToAnInput) {
  test::PrivatePulse server({"load-module module-null-sink sink_name=nul",
                             "load-module module-sine-source source_name=sine frequency=440 rate=16000",
                             "set-default-source nul.monitor"});
  test::ScopedEnv env("PULSE_SERVER", server.address());
  auto k = AudioDevices::inputs();
  EXPECT_EQ(k.state, AudioDevices::MicState::present);
  ASSERT_EQ(k.devices.size(), 1u);
  EXPECT_EQ(k.devices[0].uid, "sine");
  EXPECT_TRUE(k.devices[0].isDefault);
  EXPECT_EQ(k.defaultInput, k.devices[0]);
}

TEST(AudioDevices, OnlyAMonitorIsNoDevice) {
  test::PrivatePulse server({"load-module module-null-sink sink_name=nul"});
  test::ScopedEnv env("PULSE_SERVER", server.address());
  EXPECT_EQ(AudioDevices::inputs(), (AudioDevices::Inputs{AudioDevices::MicState::noDevice, {}, std::nullopt}));
  EXPECT_EQ(AudioDevices::micState(), AudioDevices::MicState::noDevice);
  EXPECT_FALSE(AudioDevices::deviceID("nul.monitor").has_value());
}

TEST(AudioDevices, SeesDevicesComeAndGo) {
  std::string nom;
  {
    test::SinusManba manba(1000);
    nom = manba.nom();
    EXPECT_TRUE(topilgan(AudioDevices::inputs().devices, nom));
    EXPECT_TRUE(AudioDevices::deviceID(nom).has_value());
  }
  EXPECT_FALSE(topilgan(AudioDevices::inputs().devices, nom));
  EXPECT_FALSE(AudioDevices::deviceID(nom).has_value());
}

TEST(AudioDevices, NoServerGivesEmptyAnswers) {
  test::TempDir bosh;
  test::ScopedEnv server("PULSE_SERVER", "unix:" + (bosh.path() / "yoq").string());
  EXPECT_EQ(AudioDevices::inputs(), AudioDevices::Inputs{});
  EXPECT_FALSE(AudioDevices::deviceID("sine").has_value());
  EXPECT_EQ(AudioDevices::micState(), AudioDevices::MicState::noServer);
}

TEST(AudioDevices, ServerThatNeverAnswersGivesEmptyAnswers) {
  test::UshlabTuruvchiSoket soket;
  test::ScopedEnv server("PULSE_SERVER", soket.manzil());
  EXPECT_EQ(AudioDevices::inputs(), AudioDevices::Inputs{});
}

}  // namespace
}  // namespace zarvo
