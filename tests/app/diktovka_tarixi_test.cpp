#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/diktovka_tarixi.h"
#include "app/tarix_oquvchi.h"
#include "core/atomic_file.h"
#include "core/yollar.h"
#include "support/log_oku.h"
#include "support/odd_files.h"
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
  EXPECT_EQ(tarix.ochir("x").error().kind, DiktovkaTarixi::Xato::yoq);
  EXPECT_FALSE(std::filesystem::exists(fayl.parent_path()));

  ASSERT_TRUE(tarix.qoshish({"eski", 1.0, 0.0, "dup"}));
  ASSERT_TRUE(tarix.qoshish({"oʻrta", 1.0, 0.0, "mid"}));
  ASSERT_TRUE(tarix.qoshish({"yangi", 1.0, 0.0, "dup"}));
  const std::string before = bytes();
  EXPECT_EQ(tarix.ochir("none").error().kind, DiktovkaTarixi::Xato::yoq);
  EXPECT_EQ(bytes(), before);

  ASSERT_TRUE(tarix.ochir("dup").ok());
  auto list = tarix.oqi();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].matn, "oʻrta");
  EXPECT_EQ(list[1].matn, "eski");

  ASSERT_TRUE(tarix.tozala());
  EXPECT_EQ(bytes(), "[]");
  EXPECT_EQ(tarix.ochir("mid").error().kind, DiktovkaTarixi::Xato::yoq);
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

// One good row as the application writes it.
std::string qator(const std::string& id, const std::string& matn = "m") {
  return R"({"id":")" + id + R"(","matn":")" + matn + R"(","sana":"2024-01-01T00:00:00Z","davomiylik":1})";
}

// Rows "0" … "n-1"; the row at `buzuq` (if any) is replaced by that text.
std::string qatorlar(int n, int buzuq = -1, const std::string& oʻrniga = "") {
  std::string s = "[";
  for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + (i == buzuq ? oʻrniga : qator(std::to_string(i)));
  return s + "]";
}

// A row that holds "/" unescaped, of `yozilgani` bytes as the store writes it back.
std::string qatorYozilgani(const std::string& id, std::size_t yozilgani) {
  const std::size_t bosh = qator(id, "").size(), chiziqlar = 1000;
  std::string matn(chiziqlar, '/');
  matn += std::string(yozilgani - bosh - 2 * chiziqlar, 'a');
  return qator(id, matn);
}

// The file's text padded with spaces after the array to that size.
std::string toFileSize(std::string matn, std::size_t hajm) { return matn + std::string(hajm - matn.size(), ' '); }

std::vector<std::string> idlar(int dan, int gacha, int ortiqcha = -1) {
  std::vector<std::string> r;
  for (int i = dan; i < gacha; ++i)
    if (i != ortiqcha) r.push_back(std::to_string(i));
  return r;
}

// A damaged row costs that row only; a damaged file keeps the rows it could read. The next change
// writes them, after moving the file aside whole; a file without damage is not moved.
TEST_F(DiktovkaTarixiTest, DamageCostsWhatItTouchesAndTheFileIsKeptAside) {
  const std::string sana = R"(","sana":"2024-01-01T00:00:00Z","davomiylik":1})";
  const std::string katta(kTarixFaylBayt + (std::size_t{1} << 20), 'a');
  struct Hol {
    const char* nom;
    std::function<std::string()> matn;
    std::vector<std::string> oqiladi;
    bool buzuq;
  };
  const std::vector<Hol> hollar = {
      {"row 150 without a key", [&] { return qatorlar(200, 149, R"({"id":"149","matn":"m","davomiylik":1})"); },
       idlar(0, 200, 149), true},
      {"row 150 with a syntax error", [&] { return qatorlar(200, 149, R"({"id":"149" "matn":"m)" + sana); },
       idlar(0, 200, 149), true},
      {"row 150 with bad UTF-8", [&] { return qatorlar(200, 149, R"({"id":"149","matn":"o\xCA)" + sana); },
       idlar(0, 200, 149), true},
      {"200 good rows, then null", [&] { return qatorlar(200).substr(0, qatorlar(200).size() - 1) + ",null]"; },
       idlar(0, 200), false},
      {"200 good rows, then anything", [&] { return qatorlar(200).substr(0, qatorlar(200).size() - 1) + R"(,x"{[)"; },
       idlar(0, 200), false},
      {"a string unterminated past the file bound",
       [&] { return qatorlar(10).substr(0, qatorlar(10).size() - 1) + R"(,{"id":"10","matn":")" + katta; },
       idlar(0, 10), true},
      {"a first row of 20 MB", [&] { return qatorlar(6, 0, qator("0", std::string(20 << 20, 'a'))); }, idlar(1, 6),
       true},
      {"a row past the row bound", [&] { return qatorlar(3, 1, qator("1", std::string(kTarixQatorBayt, 'a'))); },
       std::vector<std::string>{"0", "2"}, true},
      {"a row past the file bound", [&] { return qatorlar(152, 149, qator("149", std::string(kTarixFaylBayt, 'a'))); },
       idlar(0, 149), true},
      {"a NUL byte between two rows", [&] { return qatorlar(3, 1, qator("1") + std::string(1, '\0') + qator("x")); },
       std::vector<std::string>{"0", "2"}, true},
      // Written back, each "/" takes two bytes: a row within the bound as read but not as written
      // would come back as damage.
      {"a row past the row bound once written", [&] { return qatorlar(3, 1, qatorYozilgani("1", kTarixQatorBayt + 1)); },
       std::vector<std::string>{"0", "2"}, true},
      {"a row at the row bound once written", [&] { return qatorlar(3, 1, qatorYozilgani("1", kTarixQatorBayt)); },
       idlar(0, 3), false},
      {"a whole file of exactly the file bound", [&] { return toFileSize(qatorlar(3), kTarixFaylBayt); },
       idlar(0, 3), false},
      {"a whole file a byte past the file bound", [&] { return toFileSize(qatorlar(3), kTarixFaylBayt + 1); },
       idlar(0, 3), true},
      {"fraction", [&] { return qatorlar(2, 1, R"({"id":"1","matn":"m","sana":"2024-01-01T00:00:00.5Z","davomiylik":1})"); },
       idlar(0, 1), true},
      {"offset", [&] { return qatorlar(1, 0, R"({"id":"0","matn":"m","sana":"2024-01-01T00:00:00+00:00","davomiylik":1})"); },
       {}, true},
      {"wrong type", [&] { return qatorlar(2, 0, R"({"id":0,"matn":"m","sana":"2024-01-01T00:00:00Z","davomiylik":1})"); },
       idlar(1, 2), true},
      {"string length", [&] { return qatorlar(2, 0, R"({"id":"0","matn":"m","sana":"2024-01-01T00:00:00Z","davomiylik":"1"})"); },
       idlar(1, 2), true},
      {"object as a field", [&] { return qatorlar(2, 0, R"({"id":{"a":"b"},"matn":"m","sana":"2024-01-01T00:00:00Z","davomiylik":1})"); },
       idlar(1, 2), true},
      {"element not an object", [&] { return qatorlar(3, 1, "[]"); }, std::vector<std::string>{"0", "2"}, true},
      {"an empty element", [&] { return "[" + qator("0") + ",," + qator("2") + "]"; }, std::vector<std::string>{"0", "2"}, true},
      {"a brace too many", [&] { return qatorlar(3, 1, qator("1") + "}"); }, std::vector<std::string>{"0", "2"}, true},
      {"trailing text", [&] { return qatorlar(1) + "x"; }, idlar(0, 1), true},
      {"cut off", [&] { return qatorlar(3).substr(0, qatorlar(3).size() - 10); }, idlar(0, 2), true},
      {"not JSON", [&] { return std::string(R"([{"id":)"); }, {}, true},
      {"object", [&] { return std::string("{}"); }, {}, true},
      {"spaces only", [&] { return std::string("  "); }, {}, true},
      {"empty array with spaces", [&] { return std::string(" [ ] \n"); }, {}, false},
  };
  for (const Hol& k : hollar) {
    SCOPED_TRACE(k.nom);
    std::filesystem::remove_all(fayl.parent_path());
    const std::string matn = k.matn();
    put(matn);
    std::vector<std::string> oqildi;
    for (const auto& y : tarix.oqi()) oqildi.push_back(y.id);
    EXPECT_EQ(oqildi, k.oqiladi);
    EXPECT_EQ(tarix.ochir("yoʻq").error().kind, DiktovkaTarixi::Xato::yoq);
    EXPECT_EQ(std::filesystem::file_size(fayl), matn.size());

    ASSERT_TRUE(tarix.qoshish({"yangi", 1.0, 0.0, "n"}));
    std::vector<std::string> keyin{"n"};
    keyin.insert(keyin.end(), k.oqiladi.begin(), k.oqiladi.begin() + std::min<std::size_t>(k.oqiladi.size(), 199));
    std::vector<std::string> yozildi;
    for (const auto& y : tarix.oqi()) yozildi.push_back(y.id);
    EXPECT_EQ(yozildi, keyin);
    const auto names = files();
    ASSERT_EQ(names.size(), k.buzuq ? 2u : 1u);
    EXPECT_EQ(names.back(), "diktovka-tarixi.json");
    if (!k.buzuq) continue;
    EXPECT_TRUE(std::regex_match(names[0].string(), std::regex(R"(diktovka-tarixi\.buzuq-\d{8}T\d{6}Z\.json)")))
        << names[0];
    EXPECT_EQ(readWholeFile(fayl.parent_path() / names[0]), matn);
  }
}

// A deletion from a file with damage in it keeps the file aside too.
TEST_F(DiktovkaTarixiTest, DeletingFromADamagedFileKeepsItAside) {
  const std::string matn = qatorlar(3, 1, "null");
  put(matn);
  test::LogKuzatuvchi kuzat;
  ASSERT_TRUE(tarix.ochir("2").ok());
  // The log says what could not be read.
  EXPECT_NE(kuzat.yangi().find("oʻqilmagan joy bor (2-element: tarix qatori emas), chetga olindi"), std::string::npos);
  ASSERT_EQ(tarix.oqi().size(), 1u);
  const auto names = files();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(readWholeFile(fayl.parent_path() / names[0]), matn);
}

TEST_F(DiktovkaTarixiTest, FilesSetAsideWithinOneSecondAreAllKept) {
  put("x");
  ASSERT_TRUE(tarix.tozala());
  put("y");
  ASSERT_TRUE(tarix.tozala());
  EXPECT_EQ(files().size(), 3u);
  EXPECT_NE(test::logMatni().find("chetga olindi"), std::string::npos);
}

// The store writes no row that its reader would take for damage: the bound holds on the row as
// written, where each "/" takes two bytes.
TEST_F(DiktovkaTarixiTest, AnEntryLongerThanARowMayBeIsNotWritten) {
  ASSERT_TRUE(tarix.qoshish({std::string(kTarixQatorBayt - 100, 'x'), 1.0, 0.0, "uzun"}));
  ASSERT_EQ(tarix.oqi().size(), 1u);
  const std::string oldin = bytes();
  for (const std::string& matn : {std::string(kTarixQatorBayt, 'x'), std::string(kTarixQatorBayt / 2, '/')}) {
    const auto r = tarix.qoshish({matn, 1.0, 0.0, "juda uzun"});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, DiktovkaTarixi::Xato::uzun);
    EXPECT_NE(r.error().text.find("matn tarix qatoriga sigʻmaydi"), std::string::npos);
    EXPECT_EQ(bytes(), oldin);
  }
}

// A named pipe, a folder or a device in the file's place is read as damage without waiting for
// anything, and moved aside whole by the next change, which then writes the history.
TEST_F(DiktovkaTarixiTest, OddFilesInTheFilesPlaceAreDamageMovedAside) {
  for (const test::OddFile& g : test::oddFiles()) {
    SCOPED_TRACE(g.name);
    std::filesystem::remove_all(fayl.parent_path());
    makeFolders(fayl.parent_path());
    if (!g.make(fayl)) {
      ASSERT_EQ(g.type, S_IFCHR) << std::strerror(errno);
      continue;
    }
    EXPECT_TRUE(tarix.oqi().empty());
    EXPECT_EQ(tarix.ochir("x").error().kind, DiktovkaTarixi::Xato::yoq);
    ASSERT_TRUE(g.isAt(fayl));

    test::LogKuzatuvchi kuzat;
    ASSERT_TRUE(tarix.qoshish({"yangi", 1.0, 0.0, "n"}));
    ASSERT_EQ(tarix.oqi().size(), 1u);
    const auto names = files();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(g.isAt(fayl.parent_path() / names[0])) << names[0];
    EXPECT_NE(kuzat.yangi().find("oddiy fayl emas"), std::string::npos);
  }
}

TEST_F(DiktovkaTarixiTest, EmptyFileIsAnEmptyHistory) {
  put("");
  ASSERT_TRUE(tarix.qoshish({"a", 1.0, 0.0, "a"}));
  EXPECT_EQ(files(), std::vector<Path>{"diktovka-tarixi.json"});
}

// A removal that cannot write says so apart from one that finds nothing, with the system's words:
// in a child process whose files may not grow past a few bytes (which holds for root too).
TEST_F(DiktovkaTarixiTest, ARemovalThatCannotWriteSaysWhy) {
  ASSERT_TRUE(tarix.qoshish({"birinchi", 1.0, 0.0, "a"}));
  ASSERT_TRUE(tarix.qoshish({"ikkinchi", 1.0, 0.0, "b"}));
  const std::string oldin = bytes();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit chegara{8, 8};
    ::setrlimit(RLIMIT_FSIZE, &chegara);
    const auto r = DiktovkaTarixi(fayl).ochir("a");
    const bool togri = !r.ok() && r.error().kind == DiktovkaTarixi::Xato::yozilmadi &&
                       r.error().text.find("File too large") != std::string::npos;
    ::_exit(togri ? 0 : 1);
  }
  int holat = 0;
  ASSERT_EQ(::waitpid(pid, &holat, 0), pid);
  EXPECT_TRUE(WIFEXITED(holat) && WEXITSTATUS(holat) == 0);
  EXPECT_EQ(bytes(), oldin);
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
