/*
 * Checks where the `Yollar` getters point and how a former `Qelvaro` folder turns into `Zarvo`.
 * Expected paths are built from the temporary home's own accessors, so a getter has to follow the
 * environment that home sets up. The getters are called first and must leave the data folder as it
 * was. The move is then tested at two levels: `kochir()` on a base folder handed to it, and
 * `eskiQollabniKochir()`, which takes no argument and acts on the home's data folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/yollar.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Parents are created first because `std::ofstream` makes no folders and would fail silently. The
// stream is a temporary, closed at the end of its statement, so the file is complete before a
// caller moves its folder.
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
  // The XDG rules call for absolute paths, so the getter falls back to `.local/share` under the
  // home.
  test::ScopedEnv rel("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(Yollar::hujjatlar(), home.path() / ".local/share/Zarvo/hujjatlar");
}

TEST(Yollar, KochirMovesTheFormerFolderOnlyWhenTheNewOneIsAbsent) {
  test::TempDir base;
  touch(base.path() / "Qelvaro" / "diktovka-tarixi.json");
  EXPECT_TRUE(Yollar::kochir(base.path()));
  EXPECT_TRUE(fs::exists(base.path() / "Zarvo" / "diktovka-tarixi.json"));
  EXPECT_FALSE(fs::exists(base.path() / "Qelvaro"));

  // `Zarvo` exists from the first move, so now both folders are present: nothing may be merged or
  // overwritten.
  touch(base.path() / "Qelvaro" / "eski.txt");
  EXPECT_FALSE(Yollar::kochir(base.path()));
  EXPECT_TRUE(fs::exists(base.path() / "Qelvaro" / "eski.txt"));
  EXPECT_FALSE(fs::exists(base.path() / "Zarvo" / "eski.txt"));

  test::TempDir empty;
  EXPECT_FALSE(Yollar::kochir(empty.path()));
  EXPECT_FALSE(fs::exists(empty.path() / "Zarvo"));
}

TEST(Yollar, OnlyTheStartUpStepMovesTheFormerSupportFolder) {
  test::TempHome home;
  touch(home.data() / "Qelvaro" / "saqlanmagan" / "a.wav");
  EXPECT_EQ(Yollar::saqlanmagan(), home.data() / "Zarvo" / "saqlanmagan");
  Yollar::hujjatlar();
  Yollar::log();
  EXPECT_TRUE(fs::exists(home.data() / "Qelvaro"));
  EXPECT_FALSE(fs::exists(home.data() / "Zarvo"));

  EXPECT_TRUE(Yollar::eskiQollabniKochir());
  EXPECT_TRUE(fs::exists(Yollar::saqlanmagan() / "a.wav"));
  EXPECT_FALSE(fs::exists(home.data() / "Qelvaro"));
}

}  // namespace
}  // namespace zarvo
