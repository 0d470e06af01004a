#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

#include "app/diktovka_tarixi.h"
#include "core/atomic_file.h"
#include "core/yollar.h"
#include "support/log_oku.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

using Path = std::filesystem::path;

class DiktovkaTarixiTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  Path fayl = dir.path() / "Zarvo" / "diktovka-tarixi.json";
  DiktovkaTarixi tarix{fayl};

  std::string bytes() const { return readWholeFile(fayl).value_or("<yoʻq>"); }
  void put(const std::string& s) {
    makeFolders(fayl.parent_path());
    ASSERT_TRUE(writeFileAtomically(fayl, s));
  }
  std::vector<Path> files() const {
    std::vector<Path> out;
    for (auto& e : std::filesystem::directory_iterator(fayl.parent_path()))
      if (e.path().filename() != ".diktovka-tarixi.json.lock") out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(DiktovkaTarixiTest, ExactBytes) {
  ASSERT_TRUE(tarix.qoshish({"a/b", 1.5, 1'700'000'000.9, "ID-1"}));
  ASSERT_TRUE(tarix.qoshish({"Oʻzbek \"soʻz\"\nyangi qator", 3.0, 86'400.0, "ID-2"}));
  EXPECT_EQ(bytes(),
            R"([{"id":"ID-2","matn":"Oʻzbek \"soʻz\"\nyangi qator","sana":"1970-01-02T00:00:00Z","davomiylik":3},)"
            R"({"id":"ID-1","matn":"a\/b","sana":"2023-11-14T22:13:20Z","davomiylik":1.5}])");
  // Private, like the log and the kept audio.
  EXPECT_EQ(std::filesystem::status(fayl).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Read back whole, the date cut to its second.
  const auto list = tarix.oqi();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], (DiktovkaYozuvi{"Oʻzbek \"soʻz\"\nyangi qator", 3.0, 86'400.0, "ID-2"}));
  EXPECT_EQ(list[1], (DiktovkaYozuvi{"a/b", 1.5, 1'700'000'000.0, "ID-1"}));
}

TEST_F(DiktovkaTarixiTest, InvalidUtf8IsWrittenWithReplacement) {
  ASSERT_TRUE(tarix.qoshish({std::string("salom \xff\xfe dunyo o\xca"), 1.0, 0.0, "X"}));
  const auto list = tarix.oqi();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].matn, "salom \xEF\xBF\xBD\xEF\xBF\xBD dunyo o\xEF\xBF\xBD");
}

TEST_F(DiktovkaTarixiTest, NewIdsAreUpperCaseUuids) {
  const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  const std::string a = DiktovkaYozuvi::yangiId();
  EXPECT_TRUE(std::regex_match(a, uuid)) << a;
  EXPECT_NE(a, DiktovkaYozuvi::yangiId());
}

// A file longer than the cap (an older version's, or damaged) reads as its newest 200 without a look
// past them: a tail cut off midway leaves it readable, and the next addition keeps the newest 199.
TEST_F(DiktovkaTarixiTest, ALongerFileIsReadUpToTheCapAndNoFurther) {
  std::string qatorlar = "[";
  for (int i = 0; i < 250; ++i)
    qatorlar += std::string(i ? "," : "") + R"({"id":")" + std::to_string(i) +
                R"(","matn":"m","izoh":{"ichki":[1,{"id":2}]},"sana":"2024-01-01T00:00:00Z","davomiylik":1})";
  const std::vector<std::pair<const char*, std::string>> hollar = {
      {"whole", qatorlar + "]"},
      {"cut off past the cap", qatorlar.substr(0, qatorlar.size() - 40)},
  };
  for (const auto& [nom, matn] : hollar) {
    SCOPED_TRACE(nom);
    put(matn);
    auto list = tarix.oqi();
    ASSERT_EQ(list.size(), DiktovkaTarixi::chegara);
    EXPECT_EQ(list.front().id, "0");
    EXPECT_EQ(list.back().id, "199");

    ASSERT_TRUE(tarix.qoshish({"yangi", 2.0, 0.0, "new"}));
    list = tarix.oqi();
    ASSERT_EQ(list.size(), DiktovkaTarixi::chegara);
    EXPECT_EQ(list.front().id, "new");
    EXPECT_EQ(list[1].id, "0");
    EXPECT_EQ(list.back().id, "198");
    EXPECT_EQ(files(), std::vector<Path>{"diktovka-tarixi.json"});
  }
}

TEST_F(DiktovkaTarixiTest, DeleteAndClear) {
  EXPECT_FALSE(tarix.ochir("x"));
  EXPECT_FALSE(std::filesystem::exists(fayl.parent_path()));

  ASSERT_TRUE(tarix.qoshish({"eski", 1.0, 0.0, "dup"}));
  ASSERT_TRUE(tarix.qoshish({"oʻrta", 1.0, 0.0, "mid"}));
  ASSERT_TRUE(tarix.qoshish({"yangi", 1.0, 0.0, "dup"}));
  const std::string before = bytes();
  EXPECT_FALSE(tarix.ochir("none"));
  EXPECT_EQ(bytes(), before);

  ASSERT_TRUE(tarix.ochir("dup"));
  auto list = tarix.oqi();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].matn, "oʻrta");
  EXPECT_EQ(list[1].matn, "eski");

  ASSERT_TRUE(tarix.tozala());
  EXPECT_EQ(bytes(), "[]");
  EXPECT_FALSE(tarix.ochir("mid"));
}

// Two processes adding at once (a second copy, or one run with a refused runtime folder) lose none.
TEST_F(DiktovkaTarixiTest, AdditionsFromTwoProcessesAreAllKept) {
  constexpr int kHar = 80;
  std::vector<pid_t> bolalar;
  for (int p = 0; p < 2; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      DiktovkaTarixi oz(fayl);
      bool ok = true;
      for (int i = 0; i < kHar; ++i) ok = oz.qoshish({"p" + std::to_string(p) + " " + std::to_string(i), 1.0, 0.0}) && ok;
      ::_exit(ok ? 0 : 1);
    }
    bolalar.push_back(pid);
  }
  for (pid_t pid : bolalar) {
    int holat = 0;
    ASSERT_EQ(::waitpid(pid, &holat, 0), pid);
    EXPECT_TRUE(WIFEXITED(holat) && WEXITSTATUS(holat) == 0);
  }
  EXPECT_EQ(tarix.oqi().size(), 2u * kHar);
}

TEST_F(DiktovkaTarixiTest, ClearingRemovesWhatKilledWritesLeft) {
  ASSERT_TRUE(tarix.qoshish({"maxfiy", 1.0, 0.0, "a"}));
  const Path qoldiq = fayl.parent_path() / ".diktovka-tarixi.json.x7Kq2Z";
  ASSERT_TRUE(writeFileAtomically(qoldiq, "[{\"matn\":\"maxfiy\"}]"));
  ASSERT_TRUE(tarix.tozala());
  EXPECT_FALSE(std::filesystem::exists(qoldiq));
  EXPECT_EQ(files(), std::vector<Path>{"diktovka-tarixi.json"});
}

TEST_F(DiktovkaTarixiTest, ClearingAMissingHistoryMakesTheFolder) {
  ASSERT_TRUE(tarix.tozala());
  EXPECT_EQ(bytes(), "[]");
}

TEST_F(DiktovkaTarixiTest, UnreadableFileIsKeptAsideNotOverwritten) {
  const char* good = R"({"id":"a","matn":"m","sana":"2024-01-01T00:00:00Z","davomiylik":1})";
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"fraction", R"([{"id":"a","matn":"m","sana":"2024-01-01T00:00:00.5Z","davomiylik":1}])"},
      {"offset", R"([{"id":"a","matn":"m","sana":"2024-01-01T00:00:00+00:00","davomiylik":1}])"},
      {"no key", R"([{"id":"a","matn":"m","davomiylik":1}])"},
      {"wrong type", R"([{"id":1,"matn":"m","sana":"2024-01-01T00:00:00Z","davomiylik":1}])"},
      {"one bad of two", std::string("[") + good + R"(,{"id":"b","matn":"m","sana":"x","davomiylik":1}])"},
      {"not JSON", "[{\"id\":"},
      {"object", "{}"},
      {"element not an object", std::string("[") + good + ",[]]"},
      {"object as a field", R"([{"id":{"a":"b"},"matn":"m","sana":"2024-01-01T00:00:00Z","davomiylik":1}])"},
      {"string length", R"([{"id":"a","matn":"m","sana":"2024-01-01T00:00:00Z","davomiylik":"1"}])"},
      {"trailing text", std::string("[") + good + "]x"},
  };
  for (auto& [why, content] : damaged) {
    SCOPED_TRACE(why);
    std::filesystem::remove_all(fayl.parent_path());
    put(content);
    EXPECT_TRUE(tarix.oqi().empty());
    EXPECT_FALSE(tarix.ochir("a"));
    EXPECT_EQ(bytes(), content);

    ASSERT_TRUE(tarix.qoshish({"yangi", 1.0, 0.0, "n"}));
    ASSERT_EQ(tarix.oqi().size(), 1u);
    const auto names = files();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "diktovka-tarixi.json");
    EXPECT_TRUE(std::regex_match(names[0].string(), std::regex(R"(diktovka-tarixi\.buzuq-\d{8}T\d{6}Z\.json)")))
        << names[0];
    EXPECT_EQ(readWholeFile(fayl.parent_path() / names[0]), content);
  }
  // Set aside twice within a second: both copies stay.
  put("x");
  ASSERT_TRUE(tarix.tozala());
  put("y");
  ASSERT_TRUE(tarix.tozala());
  EXPECT_EQ(files().size(), 4u);
  EXPECT_NE(test::logMatni().find("chetga olindi"), std::string::npos);
}

TEST_F(DiktovkaTarixiTest, EmptyFileIsAnEmptyHistory) {
  put("");
  ASSERT_TRUE(tarix.qoshish({"a", 1.0, 0.0, "a"}));
  EXPECT_EQ(files(), std::vector<Path>{"diktovka-tarixi.json"});
}

TEST_F(DiktovkaTarixiTest, FailedWriteReportsFalse) {
  makeFolders(dir.path());
  ASSERT_TRUE(writeFileAtomically(dir.path() / "Zarvo", "a file where the folder belongs"));
  test::LogKuzatuvchi kuzat;
  EXPECT_FALSE(tarix.qoshish({"a", 1.0, 0.0}));
  EXPECT_FALSE(tarix.tozala());
  // The log says why, and takes the file where the folder belongs for no history, not a damaged one.
  const std::string log = kuzat.yangi();
  EXPECT_NE(log.find("tarix fayli yozilmadi: "), std::string::npos) << log;
  EXPECT_NE(log.find("Not a directory"), std::string::npos) << log;
  EXPECT_EQ(log.find("chetga olib boʻlmadi"), std::string::npos) << log;
}

}  // namespace
}  // namespace zarvo
