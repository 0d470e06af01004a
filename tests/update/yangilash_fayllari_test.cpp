// The updater's file work: safe unpacking, the per-user install layout, the feed and the relaunch.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/atomic_file.h"
#include "imzo_yordamchi.h"
#include "platform/qayta_ishga_tushirish.h"
#include "platform/tar_arxiv.h"
#include "support/temp_home.h"
#include "tar_yasovchi.h"
#include "update/ornatish_joylashuvi.h"
#include "update/yangilanish_lentasi.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using test::TarAzo;

class ArxivTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path arxiv = dir.path() / "a.tar.gz";
  fs::path papka = dir.path() / "chiqish" / "ichki";

  bool och(const std::string& baytlar, std::string& xato, std::uint64_t chegara = 1 << 20) {
    EXPECT_TRUE(writeFileAtomically(arxiv, baytlar));
    return tarGzOch(arxiv, papka, xato, {}, chegara);
  }
};

TEST_F(ArxivTest, UnpacksFilesFoldersModesAndInnerLinks) {
  std::string uzun(150, 'u');
  std::vector<double> ulushlar;
  ASSERT_TRUE(writeFileAtomically(
      arxiv, test::tarGz({{.nom = "./", .tur = '5', .rejim = 0755},
                          {.nom = "./bin/", .tur = '5', .rejim = 0755},
                          {.nom = "./bin/zarvo", .malumot = "ELF", .rejim = 0755},
                          {.nom = "share/zarvo/a.txt", .malumot = std::string(3000, 'x')},
                          {.nom = "share/" + uzun, .malumot = "uzun"},
                          {.nom = "share/havola", .tur = '2', .nishon = "zarvo/a.txt"}})));
  std::string xato;
  ASSERT_TRUE(tarGzOch(arxiv, papka, xato, [&](double u) { ulushlar.push_back(u); })) << xato;
  EXPECT_EQ(readWholeFile(papka / "bin/zarvo"), "ELF");
  EXPECT_EQ(readWholeFile(papka / "share/zarvo/a.txt"), std::string(3000, 'x'));
  EXPECT_EQ(readWholeFile(papka / "share" / uzun), "uzun");
  EXPECT_EQ(readWholeFile(papka / "share/havola"), std::string(3000, 'x'));
  EXPECT_EQ(fs::status(papka / "bin/zarvo").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(fs::status(papka / "share/zarvo/a.txt").permissions() & fs::perms::all, fs::perms(0644));
  ASSERT_FALSE(ulushlar.empty());
  EXPECT_LE(ulushlar.back(), 1.0);
}

TEST_F(ArxivTest, RefusesHostileOrBrokenArchivesAndLeavesNothing) {
  const std::string fayl = "x";
  struct Holat {
    const char* nima;
    std::string baytlar;
  };
  std::string yaxshi = test::tarYasa({{.nom = "a", .malumot = "1"}});
  std::string buzilgan = yaxshi;
  buzilgan[10] ^= 1;
  const Holat holatlar[] = {
      {"absolute path", test::tarGz({{.nom = (dir.path() / "x").string(), .malumot = "!"}})},
      {"dot-dot", test::tarGz({{.nom = "../x", .malumot = "!"}})},
      {"file named as the folder itself", test::tarGz({{.nom = "./", .malumot = "!"}})},
      {"pax path with a NUL after dot-dot",
       test::tarGz({{.nom = "p", .malumot = std::string("14 path=..\0/x\n", 14), .tur = 'x'},
                    {.nom = "a", .malumot = "!"}})},
      {"pax link target with a NUL after dot-dot",
       test::tarGz({{.nom = "p", .malumot = std::string("16 linkpath=..\0\n", 16), .tur = 'x'},
                    {.nom = "l", .tur = '2'}})},
      {"inner dot-dot", test::tarGz({{.nom = "a/../../x", .malumot = "!"}})},
      {"absolute link", test::tarGz({{.nom = "l", .tur = '2', .nishon = dir.path().string()}})},
      {"climbing link", test::tarGz({{.nom = "a/l", .tur = '2', .nishon = "../b"}})},
      {"write through a link",
       test::tarGz({{.nom = "d", .tur = '5'}, {.nom = "l", .tur = '2', .nishon = "d"}, {.nom = "l/x", .malumot = "!"}})},
      {"hard link", test::tarGz({{.nom = "a", .malumot = "1"}, {.nom = "b", .tur = '1', .nishon = "a"}})},
      {"fifo", test::tarGz({{.nom = "p", .tur = '6'}})},
      {"device", test::tarGz({{.nom = "c", .tur = '3'}})},
      {"duplicate member", test::tarGz({{.nom = "a", .malumot = "1"}, {.nom = "a", .malumot = "2"}})},
      {"bad checksum", test::gzip(buzilgan)},
      {"cut short", test::gzip(yaxshi.substr(0, 600))},
      {"not gzip", "bu arxiv emas"},
      {"too big", test::tarGz({{.nom = "a", .malumot = std::string(2000, 'a')}})},
  };
  for (const Holat& h : holatlar) {
    SCOPED_TRACE(h.nima);
    std::string xato;
    EXPECT_FALSE(och(h.baytlar, xato, 1000));
    EXPECT_FALSE(xato.empty());
    EXPECT_FALSE(fs::exists(papka));
    EXPECT_FALSE(fs::exists(dir.path() / "x"));
    EXPECT_FALSE(fs::exists(dir.path() / "chiqish" / "x"));
  }
  // The target folder must be new.
  std::string xato;
  fs::create_directories(papka);
  EXPECT_FALSE(och(test::tarGz({{.nom = "a", .malumot = "1"}}), xato));
}

class JoylashuvTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path ildiz = dir.path() / "lib" / "zarvo";
  OrnatishJoylashuvi j{ildiz, dir.path() / "bin" / "zarvo"};

  // Installs version v as `cmake --install` and the first swap would.
  void ornat(const std::string& v) {
    fs::create_directories(ildiz / v / "bin");
    ASSERT_TRUE(writeFileAtomically(ildiz / v / "bin" / "zarvo", v, 0755));
    std::string xato;
    ASSERT_TRUE(j.almashtir(v, xato)) << xato;
  }
  fs::path arxivi(const std::string& v, std::vector<TarAzo> azolar = {}) {
    if (azolar.empty()) azolar = {{.nom = "bin/zarvo", .malumot = v, .rejim = 0755}};
    fs::path p = dir.path() / ("zarvo-" + v + ".tar.gz");
    EXPECT_TRUE(writeFileAtomically(p, test::tarGz(azolar)));
    return p;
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

  std::string xato;
  ASSERT_TRUE(j.sahnala(arxivi("1.3.0"), "1.3.0", xato)) << xato;
  EXPECT_EQ(j.joriy(), "1.2.0");  // staged, not yet current
  ASSERT_TRUE(j.almashtir("1.3.0", xato)) << xato;
  EXPECT_EQ(j.joriy(), "1.3.0");
  EXPECT_EQ(readWholeFile(j.ishgaTushiruvchi()), "1.3.0");

  // The new and the previous version stay; older ones go.
  ASSERT_TRUE(j.sahnala(arxivi("1.4.0"), "1.4.0", xato));
  ASSERT_TRUE(j.almashtir("1.4.0", xato));
  EXPECT_FALSE(fs::exists(ildiz / "1.2.0"));
  EXPECT_TRUE(fs::exists(ildiz / "1.3.0"));
  EXPECT_TRUE(fs::exists(ildiz / "1.4.0"));

  // Refused: no program inside, a bad version name, the current version, an unstaged swap.
  EXPECT_FALSE(j.sahnala(arxivi("1.5.0", {{.nom = "README", .malumot = "x"}}), "1.5.0", xato));
  EXPECT_FALSE(fs::exists(ildiz / "1.5.0"));
  EXPECT_FALSE(j.sahnala(arxivi("1.5.0"), "../1.5.0", xato));
  EXPECT_FALSE(j.sahnala(arxivi("1.4.0"), "1.4.0", xato));
  EXPECT_FALSE(j.almashtir("1.6.0", xato));
  EXPECT_EQ(j.joriy(), "1.4.0");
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
  EXPECT_FALSE(YangilanishLentasi::oqi("<html/>"));
  EXPECT_FALSE(YangilanishLentasi::oqi("<rss><channel>"));
}

TEST(QaytaIshgaTushirish, StartsTheProgramOnlyAfterTheProcessHasEnded) {
  test::TempDir dir;
  fs::path belgi = dir.path() / "ishladi";
  int quvur[2];
  ASSERT_EQ(::pipe(quvur), 0);
  pid_t bola = ::fork();
  if (bola == 0) {
    std::string xato;
    bool ok = chiqqachIshgaTushir("/usr/bin/touch", {belgi.string()}, xato);
    char c = 0;
    // Holds the process alive until the test has looked: the program must not have run yet.
    (void)::read(quvur[0], &c, 1);
    ::_exit(ok ? 0 : 1);
  }
  ::usleep(300'000);
  EXPECT_FALSE(fs::exists(belgi));
  ASSERT_EQ(::write(quvur[1], "x", 1), 1);
  int holat = 0;
  ::waitpid(bola, &holat, 0);
  EXPECT_EQ(WEXITSTATUS(holat), 0);
  for (int i = 0; i < 100 && !fs::exists(belgi); ++i) ::usleep(50'000);
  EXPECT_TRUE(fs::exists(belgi));
  ::close(quvur[0]);
  ::close(quvur[1]);
}

}  // namespace
}  // namespace zarvo
