// The built zarvo launcher, copied into a temporary install tree beside a stand-in for the
// application's binary (argv_izi.cpp): which binary it starts, with which command line, what it
// says when there is none, and what it asks the dynamic loader for.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/qobiq.h"
#include "support/temp_home.h"

extern char** environ;

namespace zarvo {
namespace {

namespace fs = std::filesystem;

struct Natija {
  int holat = -1;
  std::string chiqish;  // standard output and error together
};

// Runs dastur with exactly argv (argv[0] included).
Natija ishga(const fs::path& dastur, std::vector<std::string> argv) {
  int quvur[2];
  if (::pipe2(quvur, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, quvur[1], 1);
  posix_spawn_file_actions_adddup2(&fa, quvur[1], 2);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int xato = posix_spawn(&pid, dastur.c_str(), &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(quvur[1]);
  Natija n;
  char buf[4096];
  for (ssize_t k; (k = ::read(quvur[0], buf, sizeof buf)) > 0;) n.chiqish.append(buf, static_cast<size_t>(k));
  ::close(quvur[0]);
  int holat = 0;
  if (xato == 0 && ::waitpid(pid, &holat, 0) == pid && WIFEXITED(holat)) n.holat = WEXITSTATUS(holat);
  return n;
}

// NUL-terminated fields, as the stand-in prints them.
std::vector<std::string> maydonlar(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const size_t end = s.find('\0', i);
    if (end == std::string::npos) break;
    out.push_back(s.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bin_);
    fs::copy_file(ZARVO_BIN, bin_ / "zarvo");
  }

  test::TempDir dir_;
  // As a per-user install lays a version out.
  fs::path bin_ = fs::canonical(dir_.path()) / "lib/zarvo/1.0.0/bin";
};

TEST_F(Launcher, StartsTheApplicationBesideItWithTheCommandLineAsItCame) {
  fs::copy_file(ARGV_IZI, bin_ / "zarvo-ilova");
  // The link a person's PATH holds, in another folder.
  fs::create_directories(dir_.path() / "bin");
  fs::create_symlink(bin_ / "zarvo", dir_.path() / "bin/zarvo");
  const std::vector<std::vector<std::string>> qatorlar = {
      {"zarvo"},
      {"zarvo", "--autostart"},
      {"/boshqa/nom", "hujjat 1.wav", "", "-platform", "xcb", "oʻgʻil.mp4", "--"},
  };
  for (const fs::path& dastur : {bin_ / "zarvo", dir_.path() / "bin/zarvo"}) {
    for (const auto& argv : qatorlar) {
      SCOPED_TRACE(dastur.string() + " " + argv.back());
      const Natija n = ishga(dastur, argv);
      EXPECT_EQ(n.holat, 0) << n.chiqish;
      std::vector<std::string> kutilgan = {(bin_ / "zarvo-ilova").string()};
      kutilgan.insert(kutilgan.end(), argv.begin(), argv.end());
      EXPECT_EQ(maydonlar(n.chiqish), kutilgan);
    }
  }
}

TEST_F(Launcher, SaysWhenTheApplicationIsMissing) {
  const Natija n = ishga(bin_ / "zarvo", {"zarvo"});
  EXPECT_EQ(n.holat, 1);
  EXPECT_NE(n.chiqish.find("Zarvo ishga tushmadi"), std::string::npos) << n.chiqish;
  EXPECT_NE(n.chiqish.find((bin_ / "zarvo-ilova").string() + ": No such file or directory"), std::string::npos)
      << n.chiqish;
}

// What keeps "zarvo --toggle" quick is what the loader need not map and relocate: the launcher asks
// for the C and C++ runtime only (ICU for the program log's UTF-8 check, and a sanitizer build's
// runtimes), never Qt, FFmpeg or ggml.
TEST(LauncherLibraries, OnlyTheRuntime) {
  const auto [chiqish, holat] = test::qobiq("readelf -d '" ZARVO_BIN "'");
  ASSERT_EQ(holat, 0) << chiqish;
  const std::vector<std::string> ruxsat = {"libc.so", "libstdc++.so", "libm.so", "libgcc_s.so", "libicuuc.so",
                                           "libasan.so", "libubsan.so"};
  int soni = 0;
  for (size_t i = chiqish.find("(NEEDED)"); i != std::string::npos; i = chiqish.find("(NEEDED)", i + 1)) {
    const size_t bosh = chiqish.find('[', i), oxir = chiqish.find(']', i);
    ASSERT_NE(oxir, std::string::npos);
    const std::string kutubxona = chiqish.substr(bosh + 1, oxir - bosh - 1);
    ++soni;
    bool bor = false;
    for (const auto& r : ruxsat) bor = bor || kutubxona.starts_with(r);
    EXPECT_TRUE(bor) << kutubxona;
  }
  EXPECT_GT(soni, 0) << chiqish;
}

}  // namespace
}  // namespace zarvo
