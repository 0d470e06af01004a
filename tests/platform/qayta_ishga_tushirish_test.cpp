// Starting a program once this process has ended.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/qayta_ishga_tushirish.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Polls `tayyor` every 10 ms for up to 30 s.
bool kutGuncha(const std::function<bool()>& tayyor) {
  for (int i = 0; i < 3000; ++i) {
    if (tayyor()) return true;
    ::usleep(10'000);
  }
  return tayyor();
}

// Whether `ota`'s child (the helper) is asleep in a system call that sleeps, as it does between two
// looks at its parent.
bool kutyaptimi(pid_t ota) {
  std::ifstream bolalar("/proc/" + std::to_string(ota) + "/task/" + std::to_string(ota) + "/children");
  pid_t yordamchi = 0;
  if (!(bolalar >> yordamchi)) return false;
  std::ifstream chaqiruv("/proc/" + std::to_string(yordamchi) + "/syscall");
  long raqam = -1;
  return chaqiruv >> raqam && (raqam == SYS_nanosleep || raqam == SYS_clock_nanosleep);
}

TEST(QaytaIshgaTushirish, StartsTheProgramOnlyAfterTheProcessHasEnded) {
  test::TempDir dir;
  fs::path belgi = dir.path() / "ishladi";
  int quvur[2];
  ASSERT_EQ(::pipe(quvur), 0);
  pid_t bola = ::fork();
  if (bola == 0) {
    const bool ok = chiqqachIshgaTushir("/usr/bin/touch", {belgi.string()}).ok();
    char c = 0;
    // Holds the process alive until the test has looked: the program must not have run yet.
    (void)::read(quvur[0], &c, 1);
    ::_exit(ok ? 0 : 1);
  }
  // The helper has looked at its parent and sleeps until it is gone: the program must not have run.
  ASSERT_TRUE(kutGuncha([&] { return kutyaptimi(bola); })) << "no waiting helper";
  EXPECT_FALSE(fs::exists(belgi));
  ASSERT_EQ(::write(quvur[1], "x", 1), 1);
  int holat = 0;
  ::waitpid(bola, &holat, 0);
  EXPECT_EQ(WEXITSTATUS(holat), 0);
  EXPECT_TRUE(kutGuncha([&] { return fs::exists(belgi); }));
  ::close(quvur[0]);
  ::close(quvur[1]);
}

}  // namespace
}  // namespace zarvo
