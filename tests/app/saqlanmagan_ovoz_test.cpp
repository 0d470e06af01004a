/*
 * Checks how recordings become 16-bit mono WAV bytes and how they are stored, listed and pruned in
 * a folder. A recording is dated by its name: nom writes a time as local date and milliseconds,
 * sana reads it back, and royxat, ortiqcha and tozala work on such names, so one-byte files can
 * stand for recordings here. saqla joins the parts: it encodes with wav, picks a free name and
 * prunes the folder. The current time is passed in as hozir, and the tests that expect a literal
 * name or date fix the time zone with Zona.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

#include "app/saqlanmagan_ovoz.h"
#include "core/atomic_file.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

namespace SO = SaqlanmaganOvoz;
using Path = std::filesystem::path;

// Local time is a fixed zone for the life of the object (POSIX rules, no time-zone database).
class Zona {
 public:
  explicit Zona(const char* tz) : env_(std::make_unique<test::ScopedEnv>("TZ", tz)) { tzset(); }
  // The variable must be restored before tzset runs. Left to the member's own destructor, it would
  // be restored after this body, and the C library would keep the test's zone for later tests.
  ~Zona() {
    env_.reset();
    tzset();
  }

 private:
  std::unique_ptr<test::ScopedEnv> env_;
};

// Puts the little-endian sample i together from the bytes after the 44-byte header. The casts to
// unsigned char matter where char is signed: a low byte of 0x80 would otherwise extend its sign
// over the high byte. The caller checks the size first.
std::int16_t sampleAt(const std::string& wav, std::size_t i) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(wav[44 + 2 * i]) |
                                   (static_cast<unsigned char>(wav[45 + 2 * i]) << 8));
}

// A failed assertion here leaves only this helper; the calling test goes on.
void touch(const Path& p) { ASSERT_TRUE(writeFileAtomically(p, "x")); }

TEST(SaqlanmaganOvoz, EmptyWavIsTheBareHeader) {
  // The explicit length 44 is needed because the text holds NUL bytes, at which a plain C string
  // would end. The RIFF size is 0x24 = 36, the header without its first 8 bytes; the rate is
  // 0x3e80 = 16000 and the byte rate 0x7d00 = 32000.
  const std::string expected("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\x3e\0\0\0\x7d\0\0\x02\0\x10\0data\0\0\0\0",
                             44);
  EXPECT_EQ(SO::wav({}), expected);
  // A header without samples reads as an empty vector, which is a success and differs from a
  // refusal.
  EXPECT_EQ(SO::namunalar(expected), std::vector<float>{});
}

TEST(SaqlanmaganOvoz, SampleConversion) {
  const float inf = std::numeric_limits<float>::infinity();
  // Samples scale by 32768 and clamp to the 16-bit range: 0.25 gives 8192, while 1.0 would give
  // 32768 and so becomes 32767. NaN and both infinities become silence, but huge finite values
  // clamp.
  const std::vector<std::pair<float, std::int16_t>> table = {
      {std::nanf(""), 0}, {inf, 0},         {-inf, 0},         {2.0f, 32767},   {-2.0f, -32768},
      {1.0f, 32767},      {-1.0f, -32768},  {0.25f, 8192},     {0.5f, 16384},   {-0.5f, -16384},
      {0.0f, 0},          {1e-5f, 0},       {-0.75f, -24576},  {1e30f, 32767},  {-1e30f, -32768},
  };
  std::vector<float> in;
  for (auto& [s, v] : table) in.push_back(s);
  const std::string wav = SO::wav(in);
  ASSERT_EQ(wav.size(), 44 + 2 * table.size());
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(sampleAt(wav, i), table[i].second) << "sample " << i;

  const std::vector<float> finite = {-1.0f, -0.3f, 0.0f, 0.123f, 0.999f, 1.0f};
  auto back = SO::namunalar(SO::wav(finite));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), finite.size());
  // The tolerance is one whole step because of the clamp: 1.0 is stored as 32767 and comes back as
  // 32767/32768.
  for (std::size_t i = 0; i < finite.size(); ++i) EXPECT_NEAR((*back)[i], finite[i], 1.0 / 32768);
}

TEST(SaqlanmaganOvoz, StrictReading) {
  const std::string good = SO::wav({0.5f, -0.5f, 0.25f});
  // Overwrites bytes in place, so the length stays the same and each case differs from the good
  // file in one field only.
  auto with = [&](std::size_t at, std::string bytes) {
    std::string w = good;
    w.replace(at, bytes.size(), bytes);
    return w;
  };
  const std::vector<std::pair<const char*, std::string>> refused = {
      {"short", good.substr(0, 43)},
      {"RIFF", with(0, "RIFX")},
      {"WAVE", with(8, "AVI ")},
      {"fmt ", with(12, "fmt_")},
      {"format size 18", with(16, std::string("\x12", 1))},
      {"not PCM", with(20, std::string("\x03", 1))},
      {"stereo", with(22, std::string("\x02", 1))},
      {"44.1 kHz", with(24, std::string("\x44\xac\0\0", 4))},
      {"8 bits", with(34, std::string("\x08", 1))},
      {"other chunk", with(36, "LIST")},
  };
  for (auto& [why, bytes] : refused) EXPECT_FALSE(SO::namunalar(bytes)) << why;
  // The fields nobody reads may hold anything.
  EXPECT_TRUE(SO::namunalar(with(4, "zzzz")));
  // Six bytes cover the byte rate (28 to 31) and the block alignment (32 and 33), stopping just
  // before the sample width at 34, which is checked.
  EXPECT_TRUE(SO::namunalar(with(28, "zzzzzz")));
  // Another rate is accepted when asked for.
  EXPECT_EQ(SO::namunalar(SO::wav({0.5f}, 44'100), 44'100)->size(), 1u);
  EXPECT_FALSE(SO::namunalar(SO::wav({0.5f}, 44'100)));

  // A data size beyond the file reads what is there; an odd byte is dropped; -32768 is allowed.
  std::string cut = with(40, std::string("\xff\xff\0\0", 4)) + std::string("\x00\x80\x7f", 3);
  // The declared size is 65535, but 6 + 3 = 9 bytes follow the header: four samples and one odd
  // byte. The fourth sample is 00 80, which is -32768.
  auto got = SO::namunalar(cut);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 4u);
  EXPECT_FLOAT_EQ((*got)[3], -1.0f);  // the standard 16-bit scale: -32768 is -1
  // A data size below the file reads only that much.
  auto one = SO::namunalar(with(40, std::string("\x03\0\0\0", 4)));
  // Three declared bytes hold one whole sample.
  ASSERT_TRUE(one);
  EXPECT_EQ(one->size(), 1u);
}

TEST(SaqlanmaganOvoz, NamesAreLocalTimeWithMilliseconds) {
  // POSIX offsets count westwards, so UZT-5 is five hours ahead of UTC.
  Zona tashkent("UZT-5");
  // The nearest double to this time lies slightly below .123, so cutting it off at whole
  // milliseconds without a tolerance would give 122. The next case shows that .9999 must still not
  // round up into the following second.
  EXPECT_EQ(SO::nom(1'700'000'000.123), "2023-11-15_03-13-20-123.wav");
  EXPECT_EQ(SO::nom(1'700'000'000.9999), "2023-11-15_03-13-20-999.wav");
  EXPECT_EQ(SO::sana("2023-11-15_03-13-20-123.wav"), 1'700'000'000.123);
  for (double t : {1'700'000'000.001, 1'700'000'000.5, 1'699'999'999.999})
    EXPECT_EQ(SO::nom(*SO::sana(SO::nom(t))), SO::nom(t));
  // Names read back as themselves, far from 1970 too, where a date in seconds keeps fewer digits of
  // its milliseconds.
  for (const char* n : {"6420-05-01_10-20-30-123.wav", "9999-12-31_23-59-59-999.wav", "1900-01-01_00-00-00-001.wav",
                        "2023-11-15_03-13-20-000.wav"}) {
    ASSERT_TRUE(SO::sana(n)) << n;
    EXPECT_EQ(SO::nom(*SO::sana(n)), n);
  }

  // Dates such as February 30 or hour 24 have the right shape but must be refused, not carried
  // over into the next day or month as mktime does.
  for (const char* bad : {"2023-11-15_03-13-20-123.WAV", "2023-11-15_03-13-20-123", "abc.wav",
                          "2023-11-15 03-13-20-123.wav", "2023-11-15_03-13-20-12.wav", "2023-13-15_03-13-20-123.wav",
                          "2023-02-30_03-13-20-123.wav", "2023-11-15_24-00-00-000.wav", "+023-11-15_03-13-20-123.wav",
                          ".2023-11-15_03-13-20-123.wav.Ab12Cd"})
    EXPECT_FALSE(SO::sana(bad)) << bad;
}

TEST(SaqlanmaganOvoz, HourSkippedByDaylightSavingIsNotADate) {
  Zona berlin("CET-1CEST,M3.5.0,M10.5.0/3");
  // Clocks go from 02:00 straight to 03:00 that night, so 02:30 never occurs. 03:00 summer time is
  // 01:00 UTC.
  EXPECT_FALSE(SO::sana("2024-03-31_02-30-00-000.wav"));
  EXPECT_EQ(SO::sana("2024-03-31_03-00-00-000.wav"), 1'711'846'800.0);
}

TEST(SaqlanmaganOvoz, ListingKeepsValidNamesOldestFirst) {
  Zona utc("UTC0");
  test::TempDir dir;
  for (const char* n : {"notes.txt", "2024-01-02_00-00-00-000.WAV", "abc.wav", "2024-01-02_10-00-00-000.wav",
                        "2024-01-01_23-59-59-999.wav"})
    touch(dir.path() / n);
  const auto list = SO::royxat(dir.path());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].filename(), "2024-01-01_23-59-59-999.wav");
  EXPECT_EQ(list[1].filename(), "2024-01-02_10-00-00-000.wav");
  EXPECT_TRUE(SO::royxat(dir.path() / "missing").empty());
}

TEST(SaqlanmaganOvoz, PruningByCountAndAge) {
  Zona utc("UTC0");
  const double hozir = 1'700'000'000.0;
  {
    test::TempDir dir;
    // Names run from 1 to 21 minutes before hozir, one more than is kept. The one 21 minutes old
    // goes, leaving the one 20 minutes old in front.
    for (int i = 0; i < 21; ++i) touch(dir.path() / SO::nom(hozir - 60.0 * (i + 1)));
    touch(dir.path() / "keep.txt");
    SO::tozala(dir.path(), hozir);
    const auto left = SO::royxat(dir.path());
    ASSERT_EQ(left.size(), 20u);
    EXPECT_EQ(left.front().filename(), SO::nom(hozir - 60.0 * 20));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "keep.txt"));
  }
  {
    test::TempDir dir;
    // The age limit is inclusive: a recording exactly muddat old stays and one a second older
    // goes. A date in the future is no reason to delete.
    const Path old = dir.path() / SO::nom(hozir - SO::muddat - 1);
    const Path edge = dir.path() / SO::nom(hozir - SO::muddat);
    const Path future = dir.path() / SO::nom(hozir + 3600);
    for (auto& p : {old, edge, future}) touch(p);
    EXPECT_EQ(SO::ortiqcha(SO::royxat(dir.path()), hozir), std::vector<Path>{old});
    SO::tozala(dir.path(), hozir);
    EXPECT_EQ(SO::royxat(dir.path()), (std::vector<Path>{edge, future}));
  }
}

TEST(SaqlanmaganOvoz, SavesPrivatelyAndNeverOverwrites) {
  test::TempDir dir;
  const Path papka = dir.path() / "Zarvo" / "saqlanmagan";
  const double hozir = 1'700'000'000.25;
  const std::vector<float> a = {0.1f, 0.2f};
  const std::vector<float> b = {-0.3f};
  auto first = SO::saqla(a, papka, hozir);
  // Same folder and same time as the first save, so the name is taken; the second recording moves
  // on by one millisecond, from 250 to 251.
  auto second = SO::saqla(b, papka, hozir);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->filename(), SO::nom(hozir));
  EXPECT_EQ(second->filename(), SO::nom(hozir + 0.001));
  EXPECT_EQ(readWholeFile(*first), SO::wav(a));
  EXPECT_EQ(readWholeFile(*second), SO::wav(b));
  EXPECT_EQ(SO::royxat(papka).size(), 2u);

  struct stat st{};
  ASSERT_EQ(::stat(papka.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(first->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SaqlanmaganOvoz, SavePrunesAndReportsFailure) {
  test::TempDir dir;
  const double hozir = 1'700'000'000.0;
  touch(dir.path() / SO::nom(hozir - SO::muddat - 10));
  auto saved = SO::saqla({0.5f}, dir.path(), hozir);
  ASSERT_TRUE(saved);
  EXPECT_EQ(SO::royxat(dir.path()), std::vector<Path>{*saved});

  // Why nothing was kept, for the log.
  touch(dir.path() / "file");
  // A regular file stands where the parent folder should be, so the folder cannot be made.
  const auto papkasiz = SO::saqla({0.5f}, dir.path() / "file" / "saqlanmagan", hozir);
  ASSERT_FALSE(papkasiz);
  EXPECT_EQ(papkasiz.error().kind, SO::SaqlashXatosi::papka);
  EXPECT_NE(papkasiz.error().text.find("file"), std::string::npos) << papkasiz.error().text;
}

TEST(SaqlanmaganOvoz, ClockSetBackNeverDeletesTheRecordingJustSaved) {
  test::TempDir dir;
  const double hozir = 1'700'000'000.0;
  // All of these are dated after hozir, so the new recording is the oldest by name and pruning by
  // count alone would choose it first.
  for (std::size_t i = 0; i < SO::chegara; ++i) touch(dir.path() / SO::nom(hozir + 3600.0 * (i + 1)));
  auto saved = SO::saqla({0.5f}, dir.path(), hozir);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(std::filesystem::exists(*saved));
}

}  // namespace
}  // namespace zarvo
