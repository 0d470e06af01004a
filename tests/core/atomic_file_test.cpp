#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <vector>

#include "core/atomic_file.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporaryFiles) {
  test::TempDir dir;
  auto f = dir.path() / "a.json";
  ASSERT_TRUE(writeFileAtomically(f, "eski"));
  ASSERT_TRUE(writeFileAtomically(f, "yangi matn", 0600));
  EXPECT_EQ(readWholeFile(f).value(), "yangi matn");
  struct stat st{};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(AtomicFile, FailureKeepsTheOldFile) {
  test::TempDir dir;
  auto f = dir.path() / "missing-folder" / "a.json";
  std::string error;
  EXPECT_FALSE(writeFileAtomically(f, "x", 0644, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(readWholeFile(f).has_value());
}

TEST(AtomicFile, ConcurrentWritersLeaveOneWholeVersion) {
  test::TempDir dir;
  auto f = dir.path() / "c.txt";
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) writeFileAtomically(f, std::string(10000, static_cast<char>('a' + t)));
    });
  for (auto& t : threads) t.join();
  auto content = readWholeFile(f).value();
  ASSERT_EQ(content.size(), 10000u);
  EXPECT_EQ(content.find_first_not_of(content[0]), std::string::npos);
}

TEST(AtomicFile, NewFileNeverReplaces) {
  test::TempDir dir;
  auto f = dir.path() / "n.wav";
  EXPECT_EQ(writeNewFileAtomically(f, "birinchi", 0600), NewFileResult::written);
  EXPECT_EQ(writeNewFileAtomically(f, "ikkinchi", 0600), NewFileResult::exists);
  EXPECT_EQ(readWholeFile(f).value(), "birinchi");
  EXPECT_EQ(writeNewFileAtomically(dir.path() / "no" / "n.wav", "x"), NewFileResult::failed);
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

// Only the temporary files of that very target: not its lock, not another file's, not a name
// that merely looks alike.
TEST(AtomicFile, StaleTemporariesOfTheTargetAreRemoved) {
  test::TempDir dir;
  const auto f = dir.path() / "a.json";
  ASSERT_TRUE(writeFileAtomically(f, "joriy"));
  const std::vector<std::pair<std::string, bool>> names = {
      {".a.json.Xy12Zq", true},  {".a.json.000000", true}, {".a.json.lock", false}, {".a.json.Xy12Z", false},
      {".a.json.Xy12Zq7", false}, {".b.json.Xy12Zq", false}, {"a.json.Xy12Zq", false}, {".a.json.Xy-2Zq", false},
  };
  for (const auto& [name, stale] : names) ASSERT_TRUE(writeFileAtomically(dir.path() / name, "qoldiq"));
  EXPECT_EQ(removeStaleTemporaries(f), 2);
  for (const auto& [name, stale] : names) EXPECT_EQ(std::filesystem::exists(dir.path() / name), !stale) << name;
  EXPECT_EQ(readWholeFile(f).value(), "joriy");
}

}  // namespace
}  // namespace zarvo
