// Starting a program once this process has ended.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/qayta_ishga_tushirish.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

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
