// A studio job end to end: FFmpeg reads a real file, the real engine with the weightless fixture
// model recognises it (and finds no speech), the job reports that.
#include <gtest/gtest.h>

#include "core/notifications.h"
#include "engine/vumra.h"
#include "engine/whisper.h"
#include "studio/hujjat_ombori.h"
#include "studio/media_fayllari.h"
#include "studio/transkripsiya_ishi.h"
#include "support/ip_fon.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"

namespace zarvo {
namespace {

TEST(TranskripsiyaE2eTest, TheRealEngineFindingNoSpeechEndsTheJobWithItsMessage) {
  test::TempHome home;
  test::TempDir dir;
  test::TestMainLoop loop;
  auto koprik = std::make_shared<VumraKoprigi>();
  koprik->sozla(nullptr, ZARVO_SILERO);
  // One thread: the voice detector's many small graphs gain nothing from more on a busy machine.
  Whisper engine(koprik, [] { return std::vector<std::string>{ZARVO_FIXTURES "/for-tests-ggml-tiny.bin"}; },
                 1);
  // Silence holds no speech, so the voice detector hands the decoder nothing.
  const auto fayl =
      test::ffmpegBilan(dir.path() / "jimlik.m4a", "-f lavfi -i anullsrc=r=44100:cl=stereo -t 0.4");

  TranskripsiyaIshi::Qismlari m;
  m.tani = [&engine](auto s, auto p, auto b) { return engine.transcribeSegments(std::move(s), std::move(p), std::move(b)); };
  StudiyaBand band;
  m.band = &band;
  std::vector<std::pair<double, std::string>> statistika;
  m.statistika = [&](double ovoz, double, const std::string& natija) { statistika.emplace_back(ovoz, natija); };
  m.apostrof = [] { return Apostrof::standart; };
  m.soat = &Clock::system();
  HujjatOmbori ombor(dir.path() / "hujjatlar", hujjatFayliniYoz, Clock::system());
  m.ombor = &ombor;
  test::IpFon ip;
  WorkerGroup ishchilar(ip.fon());
  m.ishchilar = &ishchilar;

  int tugadi = 0;
  auto kuzatuv = NotificationCenter::shared().observe(studiyaIshTugadi, [&] { ++tugadi; });
  auto ish = std::make_shared<TranskripsiyaIshi>(fayl, m);
  std::optional<std::string> xato;
  ish->onXato = [&](const Error<IshXatosi>& x) { xato = x.text; };
  ish->onTayyor = [&](const Hujjat&) { ADD_FAILURE() << "no speech was expected"; };
  ish->boshla();
  ASSERT_TRUE(loop.runUntil([&] { return xato.has_value(); }, 280));

  EXPECT_EQ(*xato, "Faylda nutq aniqlanmadi.");
  EXPECT_EQ(tugadi, 1);
  EXPECT_FALSE(band.ishlayapti());
  ASSERT_EQ(statistika.size(), 1u);
  EXPECT_NEAR(statistika[0].first, 0.4, 0.05);
  EXPECT_EQ(statistika[0].second, "xato:nutq_yoq");
  EXPECT_TRUE(ombor.royxat().empty());
}

}  // namespace
}  // namespace zarvo
