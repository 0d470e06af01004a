#include "studio/media.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <sys/stat.h>

#include "core/atomic_file.h"
#include "core/yollar.h"
#include "studio/media_fayllari.h"
#include "support/log_oku.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using test::ffmpegBilan;
using test::ohang;
using test::TempDir;

constexpr double cheksiz = std::numeric_limits<double>::infinity();

MediaNatija<std::vector<float>> oqi(const fs::path& f, double boshi = 0, double oxiri = cheksiz) {
  return namunalarniOqi(f, boshi, oxiri, nullptr, nullptr);
}

std::vector<float> namunalar(const fs::path& f, double boshi = 0, double oxiri = cheksiz) {
  auto n = oqi(f, boshi, oxiri);
  if (!n) ADD_FAILURE() << f << ": " << n.error().text;
  return n.value_or({});
}

double davomiylik(const fs::path& f) {
  auto m = mediaMalumot(f);
  if (!m) ADD_FAILURE() << f << ": " << m.error().text;
  return m ? m->davomiylik : -1;
}

std::string random(std::size_t n) {
  std::mt19937 g(7);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(g());
  return s;
}

// A 16-bit mono WAV header that declares sekund seconds at 16 kHz, followed by data.
std::string wavSarlavha(std::uint32_t baytlar, const std::string& data = "") {
  auto le32 = [](std::uint32_t v) {
    return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
  };
  return "RIFF" + le32(36 + baytlar) + "WAVEfmt " + le32(16) + std::string("\x01\x00\x01\x00", 4) + le32(16000) +
         le32(32000) + std::string("\x02\x00\x10\x00", 4) + "data" + le32(baytlar) + data;
}

MediaXato xatoTuri(const MediaNatija<MediaMalumot>& v) { return v ? MediaXato{-1} : v.error().kind; }

struct MediaTest : ::testing::Test {
  TempDir dir;
  fs::path p(const std::string& nom) const { return dir.path() / nom; }
};

// The offset in [-60, 60] at which b best matches a over a[from, to), b shifted by at.
long engYaxshiSiljish(const std::vector<float>& a, const std::vector<float>& b, long at, std::size_t from,
                      std::size_t to) {
  long eng = 0;
  double engFarq = std::numeric_limits<double>::infinity();
  for (long s = -60; s <= 60; ++s) {
    double f = 0;
    for (std::size_t i = from; i < to; ++i) f += std::fabs(a[i] - b[at + s + i]);
    if (f < engFarq) {
      engFarq = f;
      eng = s;
    }
  }
  return eng;
}

// Each file is read as the ffmpeg program decodes it to 16 kHz mono: the same length to one sample,
// the same samples in the same place.
TEST_F(MediaTest, ReadsEveryCommonFormatAs16kMono) {
  struct Hol {
    fs::path fayl;
    double davomiylik;
  };
  const std::string shovqin = "-f lavfi -i anoisesrc=d=2:a=0.4:seed=3:r=";
  const std::vector<Hol> hollar = {
      {ffmpegBilan(p("stereo.wav"), shovqin + "44100 -ac 2"), 2},
      {ffmpegBilan(p("shovqin.flac"), shovqin + "44100 -ac 2"), 2},
      {ffmpegBilan(p("shovqin.mp3"), shovqin + "44100 -ac 2 -c:a libmp3lame"), 2},
      {ffmpegBilan(p("shovqin.m4a"), shovqin + "44100 -ac 2"), 2},
      {ffmpegBilan(p("shovqin.ogg"), shovqin + "48000 -ac 1 -c:a libopus"), 2},
      {ffmpegBilan(p("shovqin.opus"), shovqin + "48000 -ac 2 -c:a libopus"), 2},
      {ffmpegBilan(p("video.mp4"), "-f lavfi -i testsrc=d=2:s=64x48 " + shovqin +
                                       "44100 -c:v libx264 -c:a aac -shortest"),
       2},
      // Upper-case extensions and names without one are read by their content.
      {ffmpegBilan(p("KATTA.WAV"), shovqin + "22050 -ac 1 -t 1"), 1},
      {ffmpegBilan(p("kengaytmasiz"), shovqin + "8000 -ac 1 -t 1.5 -f wav"), 1.5},
      // Frames of 65,535 samples at the lowest rate taken: each is converted in several pieces.
      {ffmpegBilan(p("sekin.flac"), "-f lavfi -i anoisesrc=d=10:a=0.4:seed=3:r=1000 -ac 2 -frame_size 65535"), 10},
  };
  for (const Hol& h : hollar) {
    SCOPED_TRACE(h.fayl.filename().string());
    const std::vector<float> s = namunalar(h.fayl);
    const std::vector<float> ffm = test::ffmpegNamunalari(h.fayl);
    ASSERT_NEAR(static_cast<double>(s.size()), static_cast<double>(ffm.size()), 1);
    EXPECT_EQ(engYaxshiSiljish(s, ffm, 0, 2000, 14000), 0);
    EXPECT_NEAR(davomiylik(h.fayl), h.davomiylik, 0.05);
  }
}

TEST_F(MediaTest, FilesWithoutUsableAudioGiveTheirError) {
  using T = MediaXato;
  ffmpegBilan(p("jim.mp4"), "-f lavfi -i testsrc=d=1:s=64x48 -c:v libx264");
  ffmpegBilan(p("jim.mkv"), "-f lavfi -i testsrc=d=1:s=64x48 -c:v libx264");
  struct Hol {
    std::string nom;
    Error<MediaXato> kutilgan;
  };
  const std::vector<Hol> hollar = {
      {"jim.mp4", mediaXatosi(MediaXato::audioYoliYoq)},
      {"jim.mkv", mediaXatosi(MediaXato::ochilmadi, "mkv")},
      // Types this build reads, damaged: not "unsupported".
      {"axlat.mkv", mediaXatosi(MediaXato::oqishXatosi)},
      {"axlat.OGG", mediaXatosi(MediaXato::oqishXatosi)},
      {"axlat.mp3", mediaXatosi(MediaXato::oqishXatosi)},
      {"axlat.xyz", mediaXatosi(MediaXato::ochilmadi, "xyz")},
      {"axlat", mediaXatosi(MediaXato::audioYoliYoq)},
      {"yoq.wav", mediaXatosi(MediaXato::oqishXatosi)},
  };
  for (const char* nom : {"axlat.mkv", "axlat.OGG", "axlat.mp3", "axlat.xyz", "axlat"})
    test::baytlar(p(nom), random(20000));
  for (const Hol& h : hollar) {
    SCOPED_TRACE(h.nom);
    auto m = mediaMalumot(p(h.nom));
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error(), h.kutilgan);
    auto n = oqi(p(h.nom));
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error(), h.kutilgan);
  }
  EXPECT_EQ(mediaXatosi(T::ochilmadi, "mkv").text,
            "«.mkv» fayllari qoʻllab-quvvatlanmaydi. mp4, mov, m4a, mp3, wav yoki flac faylini tanlang.");

  // A header that promises a second of audio with none behind it.
  test::baytlar(p("bosh.wav"), wavSarlavha(32000));
  auto n = oqi(p("bosh.wav"));
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error(), (Error<MediaXato>{T::bosh, "Fayl boʻsh."}));

  // A named pipe would block the opening for ever; it is refused without being opened.
  ASSERT_EQ(::mkfifo(p("quvur.wav").c_str(), 0600), 0);
  EXPECT_EQ(xatoTuri(mediaMalumot(p("quvur.wav"))), T::oqishXatosi);
  ASSERT_EQ(::mkfifo(p("quvur.xyz").c_str(), 0600), 0);
  EXPECT_EQ(xatoTuri(mediaMalumot(p("quvur.xyz"))), T::ochilmadi);
  EXPECT_EQ(xatoTuri(mediaMalumot(dir.path())), T::audioYoliYoq);
}

// A WAV_FORMAT_EXTENSIBLE header: 32-bit containers holding 24 valid bits of integer PCM at 16 kHz,
// mono, over the given samples (each left-justified in its container).
std::string wav24in32(const std::vector<std::int32_t>& namunalar) {
  auto le = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
  };
  std::string data;
  for (std::int32_t x : namunalar) data += le(static_cast<std::uint32_t>(x) << 8, 4);
  const std::string pcm("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
  const std::string fmt = le(0xfffe, 2) + le(1, 2) + le(16000, 4) + le(64000, 4) + le(4, 2) + le(32, 2) +
                          le(22, 2) + le(24, 2) + le(4, 4) + pcm;
  const std::string govda = "WAVEfmt " + le(static_cast<std::uint32_t>(fmt.size()), 4) + fmt + "data" +
                            le(static_cast<std::uint32_t>(data.size()), 4) + data;
  return "RIFF" + le(static_cast<std::uint32_t>(govda.size()), 4) + govda;
}

// Decodings that are no recording are refused as damaged, at once: rates at which a few kilobytes
// stand for days (each sample becoming 16,000), and samples that are not numbers (FFmpeg reads
// 24-bit integers in 32-bit containers as floats).
TEST_F(MediaTest, DecodingsThatAreNoRecordingAreDamaged) {
  std::vector<std::int32_t> ton;
  for (int i = 0; i < 16000; ++i) ton.push_back(static_cast<std::int32_t>(3e6 * std::sin(i * 0.17)));
  struct Hol {
    fs::path fayl;
    bool olchanadi;  // the duration is still given
  };
  const std::vector<Hol> hollar = {
      {ffmpegBilan(p("1hz.flac"), "-f lavfi -i anullsrc=r=1:cl=mono -t 655350 -frame_size 65535"), false},
      {ffmpegBilan(p("1hz.wav"), "-f lavfi -i anullsrc=r=1:cl=mono -t 20000 -c:a pcm_u8"), false},
      {test::baytlar(p("24-in-32.wav"), wav24in32(ton)), true},
  };
  for (const Hol& h : hollar) {
    SCOPED_TRACE(h.fayl.filename().string());
    const auto m = mediaMalumot(h.fayl);
    if (h.olchanadi) EXPECT_TRUE(m);
    else EXPECT_EQ(xatoTuri(m), MediaXato::oqishXatosi);
    auto n = oqi(h.fayl);
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error(), mediaXatosi(MediaXato::oqishXatosi));
  }
}

TEST_F(MediaTest, ATruncatedFileKeepsWhatItHeld) {
  const fs::path butun = ohang(p("butun.mp3"), 4, 44100, 2, "libmp3lame");
  const std::string baytlar = readWholeFile(butun).value();
  test::baytlar(p("kesik.mp3"), baytlar.substr(0, baytlar.size() * 6 / 10 + 77));
  const std::vector<float> s = namunalar(p("kesik.mp3"));
  EXPECT_GT(s.size(), 2.0 * 16000);
  EXPECT_LT(s.size(), 2.8 * 16000);
}

// Silence, then noise from 1.5 s: a span read after a seek starts where the same samples lie in
// the whole file, to one sample.
TEST_F(MediaTest, ASpanStartsWithinOneSampleOfItsStart) {
  const std::string kirish = "-f lavfi -i anoisesrc=d=3:r=44100:a=0.5:seed=11 -af \"volume=0:enable='lt(t,1.5)'\" -ac 2";
  for (const char* nom : {"ton.wav", "ton.mp3", "ton.m4a", "ton.flac"}) {
    SCOPED_TRACE(nom);
    const fs::path f = ffmpegBilan(p(nom), kirish);
    const std::vector<float> ffm = test::ffmpegNamunalari(f);
    const std::vector<float> bolak = namunalar(f, 1.0, 2.0);
    ASSERT_NEAR(static_cast<double>(bolak.size()), 16000, 1);
    auto boshlanish = [](const std::vector<float>& s, std::size_t dan) {
      while (dan < s.size() && std::fabs(s[dan]) < 0.05f) ++dan;
      return static_cast<double>(dan);
    };
    // The generator switches the noise on at a frame edge near 1.5 s.
    EXPECT_NEAR(boshlanish(bolak, 0), boshlanish(ffm, 0) - 16000, 1);
    EXPECT_LE(std::labs(engYaxshiSiljish(bolak, ffm, 16000, 8500, 15500)), 1);
  }
  // A span of nothing reads a thousandth of a second.
  EXPECT_EQ(namunalar(p("ton.wav"), 2.0, 1.0).size(), 16u);
}

TEST_F(MediaTest, ReportsProgressAndStopsWhenCancelled) {
  const fs::path f = ohang(p("uzun.flac"), 30, 44100, 2);
  std::vector<double> qadamlar;
  auto n = namunalarniOqi(f, 0, 30, [&](double x) { qadamlar.push_back(x); }, [] { return false; });
  ASSERT_TRUE(n);
  ASSERT_GE(qadamlar.size(), 10u);
  EXPECT_GT(qadamlar.front(), 0.02);
  // Steps of more than 2 %; the closing 1.0 may come sooner.
  for (std::size_t i = 1; i + 1 < qadamlar.size(); ++i) EXPECT_GT(qadamlar[i] - qadamlar[i - 1], 0.02) << i;
  EXPECT_EQ(qadamlar.back(), 1.0);
  EXPECT_EQ(std::count(qadamlar.begin(), qadamlar.end(), 1.0), 1);

  for (int qachon : {1, 2, 50}) {
    SCOPED_TRACE(qachon);
    int soroqlar = 0;
    qadamlar.clear();
    auto b = namunalarniOqi(f, 5, 25, [&](double x) { qadamlar.push_back(x); }, [&] { return ++soroqlar >= qachon; });
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error(), (Error<MediaXato>{MediaXato::bekorQilindi, "Bekor qilindi."}));
    EXPECT_TRUE(qadamlar.empty() || qadamlar.back() < 1.0);
  }
}

// A VBR mp3 without its header and raw ADTS AAC carry no duration; FFmpeg guesses one from the
// first frames' bit rate. Loud first and quiet later makes the guess short, the reverse long.
TEST_F(MediaTest, EstimatedDurationsAreMeasuredAndTheStreamReadToItsEnd) {
  const std::string shovqinJim =
      "-f lavfi -i anoisesrc=d=20:a=0.5:r=44100 -f lavfi -i anullsrc=r=44100:cl=mono "
      "-filter_complex '[1]atrim=0:20[s];[0][s]concat=n=2:v=0:a=1'";
  const std::string jimShovqin =
      "-f lavfi -i anoisesrc=d=20:a=0.5:r=44100 -f lavfi -i anullsrc=r=44100:cl=mono "
      "-filter_complex '[1]atrim=0:20[s];[s][0]concat=n=2:v=0:a=1'";
  const std::vector<fs::path> fayllar = {
      ffmpegBilan(p("vbr1.mp3"), shovqinJim + " -c:a libmp3lame -q:a 6 -write_xing 0"),
      ffmpegBilan(p("vbr2.mp3"), jimShovqin + " -c:a libmp3lame -q:a 6 -write_xing 0"),
      ffmpegBilan(p("xom1.aac"), shovqinJim + " -c:a aac -f adts"),
      ffmpegBilan(p("xom2.aac"), jimShovqin + " -c:a aac -f adts"),
  };
  for (const fs::path& f : fayllar) {
    SCOPED_TRACE(f.filename().string());
    EXPECT_NEAR(davomiylik(f), 40, 0.1);
    EXPECT_NEAR(namunalar(f).size() / 16000.0, 40, 0.1);
    EXPECT_NEAR(namunalar(f, 30).size() / 16000.0, 10, 0.1);
  }
}

TEST_F(MediaTest, FfmpegLogGoesToTheProgramLogNotToStandardError) {
  // A Matroska signature followed by junk makes the demuxer complain.
  test::baytlar(p("buzuq.mkv"), std::string("\x1a\x45\xdf\xa3", 4) + random(4000));
  fs::remove(Yollar::log());
  ::testing::internal::CaptureStderr();
  (void)mediaMalumot(p("buzuq.mkv"));
  const std::string stderrMatni = ::testing::internal::GetCapturedStderr();
  const std::string log = test::logMatni();
  EXPECT_NE(log.find("media_decode: matroska,webm: "), std::string::npos) << log;
  std::istringstream satrlar(stderrMatni);
  for (std::string satr; std::getline(satrlar, satr);) EXPECT_EQ(satr.rfind("[vumra] ", 0), 0u) << satr;
}

}  // namespace
}  // namespace zarvo
