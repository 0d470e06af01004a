/*
 * Checks the two questions asked of a model folder, against real temporary folders: whether it
 * holds a complete model, and whether its volume has room for a given number of bytes.
 */
#include "translation/tarjima_model.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_home.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

TEST(TarjimaModel, ReadyOnlyWithEveryFileRegularAndNonEmpty) {
  test::TempDir d;
  // Wipes and refills the folder, so each case below breaks one thing in an otherwise complete
  // model.
  auto toldir = [&] {
    fs::remove_all(d.path());
    fs::create_directories(d.path());
    for (const char* nom : TarjimaModel::kerakliFayllar) std::ofstream(d.path() / nom) << "x";
  };
  toldir();
  std::ofstream(d.path() / "boshqa.txt") << "";
  EXPECT_TRUE(TarjimaModel::tayyormi(d.path()));

  fs::remove(d.path() / "config.json");
  EXPECT_FALSE(TarjimaModel::tayyormi(d.path())) << "config.json missing";

  toldir();
  std::ofstream(d.path() / "sentencepiece.bpe.model", std::ios::trunc).flush();
  EXPECT_FALSE(TarjimaModel::tayyormi(d.path())) << "one file empty";

  toldir();
  std::ofstream(d.path() / "asl.bin") << "weights";
  fs::remove(d.path() / "model.bin");
  // The link points at a non-empty regular file beside it, so only being a link can refuse it.
  fs::create_symlink("asl.bin", d.path() / "model.bin");
  EXPECT_FALSE(TarjimaModel::tayyormi(d.path())) << "model.bin as a symbolic link";

  toldir();
  fs::remove(d.path() / "model.bin");
  fs::create_directory(d.path() / "model.bin");
  EXPECT_FALSE(TarjimaModel::tayyormi(d.path())) << "model.bin as a folder";

  EXPECT_FALSE(TarjimaModel::tayyormi(d.path() / "yoq"));
  EXPECT_EQ(TarjimaModel::kerakliJoy, 6'481'570'458);
}

TEST(TarjimaModel, FreeSpace) {
  test::TempDir d;
  const auto bor = static_cast<std::int64_t>(fs::space(d.path()).available);
  EXPECT_TRUE(TarjimaModel::yetarliJoyBormi(d.path(), bor / 2));
  // The added 1 TiB keeps the demand above the free space even when that is near zero or grows
  // while the test runs.
  EXPECT_FALSE(TarjimaModel::yetarliJoyBormi(d.path(), bor * 4 + (std::int64_t{1} << 40)));
  EXPECT_TRUE(TarjimaModel::yetarliJoyBormi(d.path() / "yoq" / "papka", std::int64_t{1} << 62))
      << "a volume that cannot be asked counts as enough";
}

}  // namespace
}  // namespace zarvo
