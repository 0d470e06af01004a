#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "core/atomic_file.h"
#include "core/defaults.h"
#include "core/notifications.h"
#include "core/yollar.h"
#include "support/log_oku.h"
#include "support/temp_home.h"
#include "support/toliq_disk.h"

namespace zarvo {
namespace {

TEST(Defaults, KeepsTypesAcrossReload) {
  test::TempDir dir;
  auto file = dir.path() / "sub" / "defaults.json";
  {
    Defaults d(file);
    d.setBool("b", true);
    d.setInt("i", 42);
    d.setDouble("d", 5.0);
    d.setText("t", "oʻzbek");
    d.setTextList("l", {"gpt-5-mini", "", "oʻ"});
    d.setTextList("bo'sh", {});
  }
  Defaults d(file);
  EXPECT_EQ(std::get<bool>(d.object("b").value()), true);
  EXPECT_EQ(std::get<std::int64_t>(d.object("i").value()), 42);
  // A whole-valued double stays a double, so "a number" and "an integer" remain distinct.
  EXPECT_EQ(std::get<double>(d.object("d").value()), 5.0);
  EXPECT_EQ(std::get<std::string>(d.object("t").value()), "oʻzbek");
  EXPECT_EQ(d.textList("l"), (std::vector<std::string>{"gpt-5-mini", "", "oʻ"}));
  EXPECT_TRUE(d.has("bo'sh"));
  EXPECT_TRUE(d.textList("bo'sh").empty());
}

// A value that is not UTF-8 (a device's name, a path) is kept with U+FFFD for each bad byte
// instead of the write throwing.
TEST(Defaults, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  test::TempDir dir;
  const auto file = dir.path() / "defaults.json";
  {
    Defaults d(file);
    d.setText("t", "a\xFF" "b");
    d.setTextList("l", {"o\xCA\xBB", "\xC3"});
  }
  Defaults d(file);
  EXPECT_EQ(d.text("t"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(d.textList("l"), (std::vector<std::string>{"o\xCA\xBB", "\xEF\xBF\xBD"}));
}

// The values stay for this run, and the log says why the file was not written.
TEST(Defaults, AFailedWriteIsLoggedWithTheSystemsReason) {
  test::TempHome home;
  test::TempDir dir;
  ASSERT_TRUE(writeFileAtomically(dir.path() / "fayl", "x"));
  Defaults d(dir.path() / "fayl" / "defaults.json");
  test::LogKuzatuvchi log;
  d.setInt("i", 7);
  EXPECT_EQ(d.integer("i"), 7);
  EXPECT_NE(log.yangi().find("sozlamalar yozilmadi: "), std::string::npos) << log.yangi();
  EXPECT_NE(log.yangi().find("Not a directory"), std::string::npos) << log.yangi();
}

// On a full disk the failure stands, with the system's words, until a write goes through, and its
// start and end are told; the values written meanwhile reach the file with that write.
TEST(Defaults, AFullDiskIsAStandingFailureUntilAWriteGoesThrough) {
  test::TempHome home;
  test::ToliqDisk disk;
  if (!disk.bormi()) GTEST_SKIP() << "no right to mount a small disk";
  Defaults d(disk.papka() / "defaults.json");
  int aytildi = 0;
  const auto kuzatuv = NotificationCenter::shared().observe(sozlamalarYozilishi, [&] { ++aytildi; });
  d.setInt("a", 1);
  EXPECT_FALSE(d.writeFailure());
  EXPECT_EQ(aytildi, 0);

  disk.tolsin();
  d.setInt("b", 2);
  ASSERT_TRUE(d.writeFailure());
  EXPECT_NE(d.writeFailure()->find("No space left on device"), std::string::npos) << *d.writeFailure();
  EXPECT_GE(aytildi, 1);
  d.remove("a");
  EXPECT_TRUE(d.writeFailure());

  disk.bosat();
  const int oldin = aytildi;
  d.setInt("c", 3);
  EXPECT_FALSE(d.writeFailure());
  EXPECT_EQ(aytildi, oldin + 1);
  Defaults qayta(disk.papka() / "defaults.json");
  EXPECT_FALSE(qayta.has("a"));
  EXPECT_EQ(qayta.integer("b"), 2);
  EXPECT_EQ(qayta.integer("c"), 3);
}

TEST(Defaults, TypedReadingsConvert) {
  test::TempDir dir;
  // A list is read only when every element is a text: one that is not leaves the key unread.
  ASSERT_TRUE(writeFileAtomically(dir.path() / "d.json", R"({"mixed":["a",1]})"));
  Defaults d(dir.path() / "d.json");
  d.setText("num", "1");
  d.setText("word", "salom");
  d.setDouble("real", 1.7);
  d.setBool("yes", true);
  d.setInt("two", 2);
  d.setTextList("list", {"1"});
  struct Case {
    const char* key;
    std::int64_t integer;
    bool boolean;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"num", 1, true, "1"},      {"word", 0, false, "salom"}, {"real", 1, true, "1.7"},
      {"yes", 1, true, "1"},      {"two", 2, true, "2"},       {"absent", 0, false, std::nullopt},
      {"list", 0, false, std::nullopt},     {"mixed", 0, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(d.integer(c.key), c.integer);
    EXPECT_EQ(d.boolean(c.key), c.boolean);
    EXPECT_EQ(d.text(c.key), c.text);
  }
  // Only a stored list reads as one.
  EXPECT_TRUE(d.textList("word").empty());
  EXPECT_TRUE(d.textList("absent").empty());
  EXPECT_TRUE(d.textList("mixed").empty());
  EXPECT_FALSE(d.has("mixed"));
}

// The damaged files moved aside in dir, with their bytes.
std::vector<std::string> chetgaOlinganlar(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string nom = e.path().filename().string();
    if (nom.rfind("defaults.buzuq-", 0) == 0 && e.path().extension() == ".json")
      out.push_back(readWholeFile(e.path()).value_or(""));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Defaults, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
  test::TempDir dir;
  auto file = dir.path() / "defaults.json";
  std::vector<std::string> kutilgan;
  for (const char* damaged : {"{\"a\": tru", "[1,2]", "\xff\xfe garbage"}) {
    SCOPED_TRACE(damaged);
    ASSERT_TRUE(writeFileAtomically(file, damaged));
    Defaults d(file);
    EXPECT_FALSE(d.has("a"));
    EXPECT_FALSE(std::filesystem::exists(file));
    kutilgan.emplace_back(damaged);
    std::sort(kutilgan.begin(), kutilgan.end());
    // Copies made within one second get their own names; none replaces an earlier one.
    EXPECT_EQ(chetgaOlinganlar(dir.path()), kutilgan);
    d.setInt("a", 1);
    Defaults again(file);
    EXPECT_EQ(again.integer("a"), 1);
  }
  EXPECT_NE(test::logMatni().find("sozlamalar fayli oʻqilmadi, chetga olindi: defaults.buzuq-"),
            std::string::npos);

  // An empty or missing file is simply an empty store.
  ASSERT_TRUE(writeFileAtomically(file, ""));
  EXPECT_FALSE(Defaults(file).has("a"));
  EXPECT_TRUE(std::filesystem::exists(file));
  Defaults none(dir.path() / "absent" / "d.json");
  EXPECT_FALSE(none.object("x").has_value());
}

TEST(Defaults, ConcurrentWritersLoseNothing) {
  test::TempDir dir;
  auto file = dir.path() / "d.json";
  Defaults d(file);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 30; ++i) {
        d.setInt("k" + std::to_string(t) + "_" + std::to_string(i), i);
        (void)d.integer("k0_0");
      }
    });
  for (auto& t : threads) t.join();
  Defaults reread(file);
  for (int t = 0; t < 6; ++t)
    for (int i = 0; i < 30; ++i) EXPECT_EQ(reread.integer("k" + std::to_string(t) + "_" + std::to_string(i)), i);
}

}  // namespace
}  // namespace zarvo
