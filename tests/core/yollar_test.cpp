#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/yollar.h"
#include "support/qobiq.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

TEST(Yollar, LocationsFollowTheXdgFolders) {
  test::TempHome home;
  EXPECT_EQ(Yollar::qollab(), home.data() / "Zarvo");
  EXPECT_EQ(Yollar::diktovkaTarixi(), home.data() / "Zarvo" / "diktovka-tarixi.json");
  EXPECT_EQ(Yollar::saqlanmagan(), home.data() / "Zarvo" / "saqlanmagan");
  EXPECT_EQ(Yollar::hujjatlar(), home.data() / "Zarvo" / "hujjatlar");
  EXPECT_EQ(Yollar::tarjimaModeli(), home.data() / "Zarvo" / "tarjima-model-33b");
  EXPECT_EQ(Yollar::eskiTarjimaModeli(), home.data() / "Zarvo" / "tarjima-model");
  EXPECT_EQ(Yollar::model(), home.data() / "Zarvo" / "models" / "ggml-rurizide.bin");
  EXPECT_EQ(Yollar::foydalanuvchiModellari(), home.data() / "Zarvo" / "models");
  EXPECT_EQ(Yollar::tizimModellari(), fs::path("/usr/share/zarvo/models"));
  EXPECT_EQ(Yollar::eskiModellar(), home.path() / "vumra-stt" / "models");
  EXPECT_EQ(Yollar::sozlamalar(), home.config() / "Zarvo" / "defaults.json");
  // Only the log creates its folder.
  EXPECT_FALSE(fs::exists(home.data() / "Zarvo"));
  EXPECT_EQ(Yollar::log(), home.state() / "Zarvo" / "Zarvo.log");
  EXPECT_TRUE(fs::is_directory(home.state() / "Zarvo"));
}

TEST(Yollar, RelativeXdgVariablesAreIgnored) {
  test::TempHome home;
  test::ScopedEnv rel("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(Yollar::hujjatlar(), home.path() / ".local/share/Zarvo/hujjatlar");
}

TEST(Yollar, KochirMovesTheFormerFolderOnlyWhenTheNewOneIsAbsent) {
  test::TempDir base;
  touch(base.path() / "Qelvaro" / "diktovka-tarixi.json");
  EXPECT_TRUE(Yollar::kochir(base.path()));
  EXPECT_TRUE(fs::exists(base.path() / "Zarvo" / "diktovka-tarixi.json"));
  EXPECT_FALSE(fs::exists(base.path() / "Qelvaro"));

  touch(base.path() / "Qelvaro" / "eski.txt");
  EXPECT_FALSE(Yollar::kochir(base.path()));
  EXPECT_TRUE(fs::exists(base.path() / "Qelvaro" / "eski.txt"));
  EXPECT_FALSE(fs::exists(base.path() / "Zarvo" / "eski.txt"));

  test::TempDir empty;
  EXPECT_FALSE(Yollar::kochir(empty.path()));
  EXPECT_FALSE(fs::exists(empty.path() / "Zarvo"));
}

// The move runs once per process, and this program may have made it in an earlier test: each
// case runs in a fresh process of its own, in this test's home.
std::string firstUse(const std::string& args) {
  const auto [out, status] = test::qobiq(std::string(YOLLAR_FIRST_USE) + " " + args);
  EXPECT_EQ(status, 0) << out;
  return out;
}

TEST(Yollar, FirstSupportLocationMovesTheFormerFolderOnce) {
  test::TempHome home;
  touch(home.data() / "Qelvaro" / "saqlanmagan" / "a.wav");
  // Locations outside the support folder leave the former folder alone.
  EXPECT_EQ(firstUse("outside " + home.data().string()),
            "former folder before: 1\n"
            "saqlanmagan: " + (home.data() / "Zarvo" / "saqlanmagan").string() + "\n"
            "a.wav there: 1\n"
            "former folder after: 0\n");
}

TEST(Yollar, ConcurrentFirstUseWaitsForTheMove) {
  test::TempHome home;
  for (int i = 0; i < 200; ++i) touch(home.data() / "Qelvaro" / "hujjatlar" / (std::to_string(i) + ".json"));
  EXPECT_EQ(firstUse("threads"), "199.json seen by 8 of 8\n");
}

}  // namespace
}  // namespace zarvo
