// The updater's file work: the per-user install layout and the feed.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "core/atomic_file.h"
#include "core/unique_fd.h"
#include "imzo_yordamchi.h"
#include "support/tar_yasovchi.h"
#include "support/temp_home.h"
#include "update/ornatish_joylashuvi.h"
#include "update/yangilanish_lentasi.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using test::TarAzo;

class JoylashuvTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path ildiz = dir.path() / "lib" / "zarvo";
  OrnatishJoylashuvi j{ildiz, dir.path() / "bin" / "zarvo"};

  // Installs version v as `cmake --install` and the first swap would.
  void ornat(const std::string& v) {
    fs::create_directories(ildiz / v / "bin");
    ASSERT_TRUE(writeFileAtomically(ildiz / v / "bin" / "zarvo", v, 0755));
    const OrnatishJoylashuvi::Natija almashdi = j.almashtir(v);
    ASSERT_TRUE(almashdi) << almashdi.error().text;
  }
  // An archive of version v as the build makes it, open for reading.
  UniqueFd arxivi(const std::string& v, std::vector<TarAzo> azolar = {}) {
    if (azolar.empty()) azolar = test::ornatmaAzolari(v);
    fs::path p = dir.path() / ("zarvo-" + v + ".tar.gz");
    EXPECT_TRUE(writeFileAtomically(p, test::tarGz(azolar)));
    return UniqueFd(::open(p.c_str(), O_RDONLY));
  }
};

TEST_F(JoylashuvTest, StagesBesideAndSwapsTheCurrentLink) {
  ornat("1.2.0");
  EXPECT_EQ(j.joriy(), "1.2.0");
  EXPECT_EQ(readWholeFile(j.ishgaTushiruvchi()), "1.2.0");
  std::optional<OrnatishJoylashuvi> topilgan = OrnatishJoylashuvi::dasturdan(j.ishgaTushiruvchi());
  ASSERT_TRUE(topilgan);
  EXPECT_EQ(topilgan->ildiz(), fs::canonical(ildiz));
  EXPECT_EQ(topilgan->ishgaTushiruvchi(), fs::canonical(dir.path()) / "bin" / "zarvo");
  EXPECT_FALSE(OrnatishJoylashuvi::dasturdan("/proc/self/exe"));  // the test runs from the build tree

  const OrnatishJoylashuvi::Natija sahnalandi = j.sahnala(arxivi("1.3.0").get(), "1.3.0");
  ASSERT_TRUE(sahnalandi) << sahnalandi.error().text;
  EXPECT_EQ(j.joriy(), "1.2.0");  // staged, not yet current
  const OrnatishJoylashuvi::Natija almashdi = j.almashtir("1.3.0");
  ASSERT_TRUE(almashdi) << almashdi.error().text;
  EXPECT_EQ(j.joriy(), "1.3.0");
  EXPECT_EQ(readWholeFile(j.ishgaTushiruvchi()), "1.3.0");

  // The new and the previous version stay; older ones go.
  ASSERT_TRUE(j.sahnala(arxivi("1.4.0").get(), "1.4.0"));
  ASSERT_TRUE(j.almashtir("1.4.0"));
  EXPECT_FALSE(fs::exists(ildiz / "1.2.0"));
  EXPECT_TRUE(fs::exists(ildiz / "1.3.0"));
  EXPECT_TRUE(fs::exists(ildiz / "1.4.0"));

  // Refused: no program inside, or the launcher without the application it starts, an archive of
  // another version than it is staged as (an older signed build under a newer label) or of no
  // stated version, a bad version name, the current version, an unstaged swap.
  auto rad = [](std::string sabab) { return OrnatishJoylashuvi::Natija({JoylashuvXatosi::bajarilmadi, std::move(sabab)}); };
  EXPECT_EQ(j.sahnala(arxivi("1.5.0", {{.nom = "README", .malumot = "x"}}).get(), "1.5.0"),
            rad("arxivda bin/zarvo yoʻq"));
  std::vector<TarAzo> ilovasiz = test::ornatmaAzolari("1.5.0");
  std::erase_if(ilovasiz, [](const TarAzo& a) { return a.nom == "bin/zarvo-ilova"; });
  EXPECT_EQ(j.sahnala(arxivi("1.5.0", ilovasiz).get(), "1.5.0"), rad("arxivda bin/zarvo-ilova yoʻq"));
  EXPECT_FALSE(fs::exists(ildiz / "1.5.0"));
  EXPECT_EQ(j.sahnala(arxivi("1.3.0").get(), "9.9.9"), rad("arxiv 9.9.9 emas (ichida: 1.3.0)"));
  EXPECT_EQ(j.sahnala(arxivi("1.5.0", {{.nom = "bin/zarvo", .malumot = "x", .rejim = 0755},
                                        {.nom = "bin/zarvo-ilova", .malumot = "x", .rejim = 0755}})
                          .get(),
                      "1.5.0"),
            rad("arxiv 1.5.0 emas (ichida: versiya yoʻq)"));
  EXPECT_FALSE(fs::exists(ildiz / "9.9.9"));
  EXPECT_FALSE(fs::exists(ildiz / "1.5.0"));
  EXPECT_EQ(j.sahnala(arxivi("1.5.0").get(), "../1.5.0"), rad("versiya nomi notoʻgʻri"));
  EXPECT_EQ(j.sahnala(arxivi("1.4.0").get(), "1.4.0"), rad("1.4.0 allaqachon oʻrnatilgan"));
  EXPECT_EQ(j.almashtir("1.6.0"), rad("1.6.0 tayyorlanmagan"));
  EXPECT_EQ(j.joriy(), "1.4.0");
}

// A power cut right after an install must not leave `current` pointing at files that never reached
// the disk. The install runs under strace: the unpacked tree is flushed (one syncfs of its volume),
// and each rename and link swap is followed by a flush of the folder that holds it, before the
// next step.
TEST_F(JoylashuvTest, InstallFlushesEveryFileFolderAndSwapToDisk) {
  ornat("1.2.0");
  std::vector<TarAzo> azolar = test::ornatmaAzolari("1.3.0");
  azolar.push_back({.nom = "share/zarvo/ovoz/a.wav", .malumot = "RIFF"});
  const fs::path arxiv = dir.path() / "zarvo-1.3.0.tar.gz", iz = dir.path() / "strace.log";
  ASSERT_TRUE(writeFileAtomically(arxiv, test::tarGz(azolar)));
  // LeakSanitizer refuses to run under ptrace and would abort a sanitizer build's helper at its exit.
  const std::string buyruq = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                             "strace -f -qq -e signal=none -y -e trace=fsync,syncfs,rename,renameat,renameat2 -o '" +
                             iz.string() + "' '" + ORNATISH_IZI + "' '" + ildiz.string() + "' '" +
                             j.ishgaTushiruvchi().string() + "' '" + arxiv.string() + "' 1.3.0";
  ASSERT_EQ(std::system(buyruq.c_str()), 0) << readWholeFile(iz).value_or("");
  ASSERT_EQ(j.joriy(), "1.3.0");

  // Each traced call as (fsync, syncfs or rename, the flushed path or the rename's target).
  std::vector<std::pair<std::string, std::string>> chaqiruvlar;
  std::istringstream qatorlar(readWholeFile(iz).value_or(""));
  for (std::string q; std::getline(qatorlar, q);) {
    std::smatch m;
    if (std::regex_search(q, m, std::regex(R"re((fsync|syncfs)\(\d+<([^>]*)>\) = 0)re"))) {
      chaqiruvlar.emplace_back(m[1], m[2]);
    } else if (std::regex_search(q, m, std::regex(R"re(rename\w*\(.*"([^"]*)"(, \w+)?\) = 0)re"))) {
      const fs::path nishon = m[1].str();
      std::error_code ec;
      chaqiruvlar.emplace_back("rename", (fs::canonical(nishon.parent_path(), ec) / nishon.filename()).string());
    }
  }
  auto oldin = [&](const std::string& tur, const fs::path& yol) {
    return std::find(chaqiruvlar.begin(), chaqiruvlar.end(), std::pair(tur, yol.string()));
  };
  const fs::path asl = fs::canonical(ildiz), qisman = asl / ".1.3.0.qisman";
  EXPECT_LT(oldin("syncfs", qisman), oldin("rename", asl / "1.3.0"));
  const fs::path ishga = fs::canonical(j.ishgaTushiruvchi().parent_path()) / j.ishgaTushiruvchi().filename();
  for (const fs::path& nishon : {asl / "1.3.0", asl / "current", ishga}) {
    auto kochish = oldin("rename", nishon);
    ASSERT_NE(kochish, chaqiruvlar.end()) << nishon;
    auto keyingi = std::find_if(kochish + 1, chaqiruvlar.end(), [](const auto& c) { return c.first == "rename"; });
    EXPECT_NE(std::find(kochish + 1, keyingi, std::pair<std::string, std::string>("fsync", nishon.parent_path().string())),
              keyingi)
        << nishon;
  }
}

TEST(YangilanishLentasi, ReadsUsableItemsAndPicksTheNewest) {
  std::string imzo = test::base64(std::string(64, 's'));
  auto item = [&](const std::string& ichi) { return "<item>" + ichi + "</item>"; };
  auto arxivli = [&](const std::string& v, const std::string& qoshimcha = "", const std::string& uzunlik = "10",
                     const std::string& im = "") {
    return item("<title>Zarvo " + v + "</title><zarvo:versiya>" + v + "</zarvo:versiya>" + qoshimcha +
                "<enclosure url=\"https://y/z-" + v + ".tar.gz\" length=\"" + uzunlik + "\" zarvo:imzo=\"" +
                (im.empty() ? imzo : im) + "\"/>");
  };
  std::string feed = "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:zarvo=\"https://zarvo.invalid/yangilanish\"><channel>" +
                     arxivli("1.3.0", "<description><![CDATA[<b>Tezroq</b>]]></description>") +
                     arxivli("1.9.0", "<zarvo:arxitektura>boshqa-mashina</zarvo:arxitektura>") +
                     arxivli("1.8.0", "", "0") + arxivli("1.8.1", "", "12a") +
                     arxivli("1.8.2", "", "10", test::base64(std::string(63, 's'))) + arxivli("1.8") +
                     arxivli("1.8.3", "", std::to_string(YangilanishLentasi::kEngKattaArxiv + 1)) +
                     arxivli("1.4.0-beta.1") +
                     item("<zarvo:versiya>1.5.0</zarvo:versiya><zarvo:faqatMalumot/><link>https://sayt/</link>") +
                     "</channel></rss>";
  auto elementlar = YangilanishLentasi::oqi(feed, "x86_64");
  ASSERT_TRUE(elementlar);
  ASSERT_EQ(elementlar->size(), 3u);
  const UpdateItem& birinchi = (*elementlar)[0];
  EXPECT_EQ(birinchi.versiya, "1.3.0");
  EXPECT_EQ(birinchi.tavsif, "<b>Tezroq</b>");
  EXPECT_EQ(birinchi.sarlavha, "Zarvo 1.3.0");
  EXPECT_EQ(birinchi.hajm, 10);
  EXPECT_EQ(birinchi.imzo, std::string(64, 's'));
  EXPECT_EQ(birinchi.arxivManzili, "https://y/z-1.3.0.tar.gz");
  EXPECT_TRUE((*elementlar)[2].faqatMalumot);
  EXPECT_EQ((*elementlar)[2].malumotManzili, "https://sayt/");

  EXPECT_EQ(YangilanishLentasi::engYangisi(*elementlar, "1.2.0")->versiya, "1.5.0");
  EXPECT_EQ(YangilanishLentasi::engYangisi(*elementlar, "1.4.0-alpha")->versiya, "1.5.0");
  EXPECT_FALSE(YangilanishLentasi::engYangisi(*elementlar, "1.5.0"));
  EXPECT_FALSE(YangilanishLentasi::oqi("<html/>", "x86_64"));
  EXPECT_FALSE(YangilanishLentasi::oqi("<rss><channel>", "x86_64"));
}

}  // namespace
}  // namespace zarvo
