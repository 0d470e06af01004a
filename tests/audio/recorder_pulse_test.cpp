// The recorder against the test sound server (scripts/services/pulseaudio.sh). Its sine sources
// hand out their sound in bursts of two seconds, so a recording that must hold some of it lasts
// longer than that.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <pulse/def.h>
#include <pulse/error.h>
#include <unistd.h>

#include "audio/pulse_sinov.h"
#include "audio/recorder.h"
#include "core/atomic_file.h"
#include "core/prefs.h"
#include "support/sahta_rejalar.h"
#include "support/temp_home.h"
#include "support/wav_oku.h"
#include "support/test_main_loop.h"

namespace zarvo {
namespace {

using Natija = Recorder::Natija;

// Long enough to catch at least one burst of a sine source.
constexpr double kBurst = 2.5;

class RecorderPulseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(test::pulseSoketi().empty());
  }

  Natija boshla() {
    std::optional<Natija> javob;
    recorder.start([&](Natija n) { javob = n; });
    EXPECT_TRUE(loop.runUntil([&] { return javob.has_value(); }));
    return javob.value_or(Natija{Natija::Tur::javobYoq, std::nullopt});
  }

  // Records for about `soniya` seconds; the measured time goes to *otgan.
  std::vector<float> yoz(double soniya, double* otgan = nullptr) {
    EXPECT_EQ(boshla().tur, Natija::Tur::ok);
    EXPECT_TRUE(recorder.isRecording());
    auto t0 = std::chrono::steady_clock::now();
    loop.runFor(soniya);
    auto s = recorder.stop();
    if (otgan) *otgan = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_FALSE(recorder.isRecording());
    return s;
  }

  test::TestMainLoop loop;
  ManualClock soat;
  test::SahtaRejalar rejalar{soat};
  test::TempDir dir;
  Defaults sozlamalar{dir.path() / "defaults.json"};
  Recorder recorder{pulseMikrofon(), rejalar.rejalashtiruvchi(), sozlamalar};
};

TEST_F(RecorderPulseTest, RecordsTheDefaultInputAs16kHzMonoFloat) {
  double otgan = 0;
  auto s = yoz(kBurst, &otgan);
  // Roughly the recorded time, give or take the source's bursts.
  EXPECT_GT(s.size(), static_cast<size_t>(16000 * (otgan - 2.1)));
  EXPECT_LT(s.size(), static_cast<size_t>(16000 * (otgan + 2.1)));
  EXPECT_NEAR(test::chastotasi(s), 440, 440 * 0.03);  // the sine source, at 16 kHz
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.3f);
  EXPECT_LE(peak, 1.0f);
  EXPECT_TRUE(recorder.stop().empty());
}

TEST_F(RecorderPulseTest, ChosenDeviceAndAMissingOneThatFallsBackToTheDefault) {
  test::SinusManba manba(1000);
  Prefs::setMicUID(sozlamalar, manba.nom());
  EXPECT_NEAR(test::chastotasi(yoz(kBurst)), 1000, 1000 * 0.03);

  test::LogKuzatuvchi log;
  Prefs::setMicUID(sozlamalar, "sinov_uzilgan_mikrofon");
  auto s = yoz(kBurst);
  EXPECT_NEAR(test::chastotasi(s), 440, 440 * 0.03) << s.size() << " samples";
  EXPECT_NE(log.yangi().find("tanlangan mikrofon ulanmagan (uid=sinov_uzilgan_mikrofon) — tizim standarti\n"),
            std::string::npos);
}

TEST_F(RecorderPulseTest, SamplesArriveUnchanged) {
  const char* fifo = std::getenv("ZARVO_TEST_PULSE_PIPE");
  ASSERT_TRUE(fifo) << "ZARVO_TEST_PULSE_PIPE is not set: run scripts/test";
  auto wav = test::wavOku(ZARVO_FIXTURES "/jfk.wav");
  ASSERT_GT(wav.size(), 16000u * 10);
  Prefs::setMicUID(sozlamalar, "pipe");
  ASSERT_EQ(boshla().tur, Natija::Tur::ok);

  // One second of silence after the speech pushes the last block out.
  auto yuborish = wav;
  yuborish.resize(wav.size() + 16000, 0.0f);
  int fd = ::open(fifo, O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const char* p = reinterpret_cast<const char*>(yuborish.data());
  for (size_t qoldi = yuborish.size() * sizeof(float); qoldi > 0;) {
    ssize_t n = ::write(fd, p, qoldi);
    ASSERT_GT(n, 0);
    p += n;
    qoldi -= static_cast<size_t>(n);
  }
  ::close(fd);
  loop.runFor(1.0);
  auto s = recorder.stop();

  // Anything the source gave before the speech is silence; the speech itself comes through whole.
  auto boshi = std::find_if(s.begin(), s.end(), [](float v) { return v != 0.0f; });
  auto wavBoshi = std::find_if(wav.begin(), wav.end(), [](float v) { return v != 0.0f; });
  ASSERT_GE(static_cast<size_t>(s.end() - boshi), static_cast<size_t>(wav.end() - wavBoshi));
  EXPECT_TRUE(std::equal(wavBoshi, wav.end(), boshi));
}

TEST_F(RecorderPulseTest, DeviceUnpluggedMidRecordingKeepsWhatWasCaptured) {
  test::SinusManba manba(1000);
  Prefs::setMicUID(sozlamalar, manba.nom());
  ASSERT_EQ(boshla().tur, Natija::Tur::ok);
  loop.runFor(kBurst);
  manba.olibTashla();
  loop.runFor(0.5);
  auto s = recorder.stop();
  EXPECT_FALSE(recorder.isRecording());
  ASSERT_GT(s.size(), 4096u);
  EXPECT_NEAR(test::chastotasi(std::vector<float>(s.begin(), s.begin() + 4096)), 1000, 1000 * 0.05);
  // The recorder is ready for the next dictation on the default input.
  Prefs::setMicUID(sozlamalar, std::nullopt);
  EXPECT_NEAR(test::chastotasi(yoz(kBurst)), 440, 440 * 0.05);
}

TEST_F(RecorderPulseTest, ServerAnsweringAfterTheLimitGetsOneAnswerAndItsStreamClosed) {
  test::UshlabTuruvchiSoket soket;
  test::ScopedEnv server("PULSE_SERVER", soket.manzil());
  test::ScopedEnv sozlama("PULSE_CLIENTCONFIG", soket.mijozSozlamasi());
  test::LogKuzatuvchi log;
  std::vector<Natija> javoblar;
  recorder.start([&](Natija n) { javoblar.push_back(n); });
  rejalar.otkaz(Recorder::kOchishMuddati);
  ASSERT_EQ(javoblar.size(), 1u);
  EXPECT_EQ(javoblar[0].tur, Natija::Tur::javobYoq);
  EXPECT_NE(log.yangi().find("XATO: mikrofon 3.0s ichida ochilmadi — ovoz serveri javob bermadi\n"),
            std::string::npos);

  soket.ulash();
  EXPECT_TRUE(loop.runUntil([&] { return log.yangi().find("mikrofon kech ochildi — yopildi\n") != std::string::npos; }));
  loop.runFor(0.2);
  EXPECT_EQ(javoblar.size(), 1u);
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_TRUE(recorder.stop().empty());
}

TEST_F(RecorderPulseTest, NoServerIsSaidSoWithItsCode) {
  test::TempDir bosh;
  test::ScopedEnv server("PULSE_SERVER", "unix:" + (bosh.path() / "yoq").string());
  Natija n = boshla();
  ASSERT_EQ(n.tur, Natija::Tur::xato);
  EXPECT_EQ(n.xato->tur(), Recorder::OchishXatosi::Tur::serverYoq);
  EXPECT_EQ(n.xato->kod(), PA_ERR_CONNECTIONREFUSED);
  EXPECT_EQ(n.xato->xabar(), "Ovoz serveriga ulanib boʻlmadi");
  EXPECT_NE(n.xato->log().find(pa_strerror(PA_ERR_CONNECTIONREFUSED)), std::string::npos);
  EXPECT_FALSE(recorder.isRecording());
}

// The monitor of an output is never recorded, chosen or the server's default: with nothing else the
// answer is at once that there is no microphone, and beside an input device that device records.
TEST_F(RecorderPulseTest, AMonitorIsNeverRecorded) {
  test::PrivatePulse faqatMonitor({"load-module module-null-sink sink_name=nul"});
  {
    test::ScopedEnv server("PULSE_SERVER", faqatMonitor.address());
    for (std::optional<std::string> tanlov : {std::optional<std::string>(), std::optional<std::string>("nul.monitor")}) {
      Prefs::setMicUID(sozlamalar, tanlov);
      Natija n = boshla();
      EXPECT_EQ(n, (Natija{Natija::Tur::xato, Recorder::OchishXatosi::formatYoq()})) << n.matn();
      EXPECT_EQ(n.xato->xabar(), "Mikrofon topilmadi");
      EXPECT_FALSE(recorder.isRecording());
    }
  }

  test::PrivatePulse monitorStandart({"load-module module-null-sink sink_name=nul",
                                      "load-module module-sine-source source_name=sine frequency=440 rate=16000",
                                      "set-default-source nul.monitor"});
  test::ScopedEnv server("PULSE_SERVER", monitorStandart.address());
  for (std::optional<std::string> tanlov : {std::optional<std::string>(), std::optional<std::string>("nul.monitor")}) {
    Prefs::setMicUID(sozlamalar, tanlov);
    EXPECT_NEAR(test::chastotasi(yoz(kBurst)), 440, 440 * 0.03) << tanlov.value_or("(standart)");
  }
}

}  // namespace
}  // namespace zarvo
