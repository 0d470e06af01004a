// The updater's file work: the per-user install layout and the feed.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/atomic_file.h"
#include "imzo_yordamchi.h"
#include "support/temp_home.h"
#include "support/tar_yasovchi.h"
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

}  // namespace
}  // namespace zarvo
