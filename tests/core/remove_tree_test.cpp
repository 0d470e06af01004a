// Removing trees: depth beyond the open-file limit, links left unfollowed, failures reported.
#include "core/remove_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_home.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

TEST(RemoveTree, RemovesATreeDeeperThanTheOpenFileLimit) {
  test::TempDir dir;
  const fs::path top = dir.path() / "deep";
  test::deepFolders(top, 400);
  // A wide folder below the depth where folders are moved up, and one beside it named as a moved
  // folder would be.
  std::ofstream(top / ".removing-0") << "x";
  fs::create_directories(top / "d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/w/x");
  fs::create_directories(top / "d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/w/y");

  // std::filesystem::remove_all holds a descriptor per level: it stops with EMFILE here.
  WriteResult removed = Error<WriteError>{WriteError::system, "not run"};
  {
    test::OpenFileLimit limit(128);
    removed = removeTree(top);
  }
  EXPECT_TRUE(removed) << removed.error().text;
  EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
}

TEST(RemoveTree, RemovesLinksWithoutFollowingThem) {
  test::TempDir dir;
  const fs::path outside = dir.path() / "outside";
  fs::create_directories(outside / "kept");
  std::ofstream(outside / "kept" / "file") << "x";
  const fs::path top = dir.path() / "top";
  fs::create_directories(top / "a");
  fs::create_directory_symlink(outside, top / "a" / "to-folder");
  fs::create_symlink(outside / "kept" / "file", top / "to-file");
  fs::create_symlink(outside, dir.path() / "top-link");

  EXPECT_TRUE(removeTree(top));
  EXPECT_TRUE(removeTree(dir.path() / "top-link"));
  EXPECT_TRUE(removeTree(dir.path() / "never-there")) << "nothing there is removed already";
  EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "top-link")));
  EXPECT_TRUE(fs::exists(outside / "kept" / "file"));

  const WriteResult below = removeTree(outside / "kept" / "file" / "below");
  ASSERT_FALSE(below);
  EXPECT_EQ(below.error().kind, WriteError::system);
  EXPECT_EQ(below.error().text, (outside / "kept" / "file" / "below").string() + ": Not a directory");
}

}  // namespace
}  // namespace zarvo
