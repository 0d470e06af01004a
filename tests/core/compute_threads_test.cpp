#include "core/compute_threads.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/openmp_spin.h"

namespace zarvo {
namespace {

TEST(ComputeThreads, NeverMoreThanWantedOrUsable) {
  for (int wanted : {-1, 0, 1, 3, 1000}) {
    const int n = jobThreads(wanted);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, std::max(1, wanted));
    EXPECT_LE(n, usableProcessors());
  }

  // Pinned to one processor, as a container or taskset would: one thread, whatever is wanted.
  cpu_set_t all, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(usableProcessors(), 1);
  EXPECT_EQ(jobThreads(4), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

// Run by the test below in a re-executed copy of this program: prints what libgomp was given.
TEST(OpenMpSpin, DISABLED_PrintsTheEnvironment) {
  const char* spin = std::getenv("GOMP_SPINCOUNT");
  std::printf("GOMP_SPINCOUNT=%s;\n", spin ? spin : "unset");
}

// The program re-executes itself once with the bound, and not at all when a setting is there.
TEST(OpenMpSpin, ReExecutesOnceWithTheBoundUnlessASettingIsThere) {
  auto run = [](const char* spin, const char* policy) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
      dup2(out[1], 1);
      close(out[0]);
      spin ? setenv("GOMP_SPINCOUNT", spin, 1) : unsetenv("GOMP_SPINCOUNT");
      policy ? setenv("OMP_WAIT_POLICY", policy, 1) : unsetenv("OMP_WAIT_POLICY");
      char program[] = "self";
      char filter[] = "--gtest_filter=OpenMpSpin.DISABLED_PrintsTheEnvironment";
      char disabled[] = "--gtest_also_run_disabled_tests";
      char* argv[] = {program, filter, disabled, nullptr};
      boundOpenMpSpinning(argv);
      // No re-exec: report from here.
      std::printf("GOMP_SPINCOUNT=%s; not re-executed\n", std::getenv("GOMP_SPINCOUNT") ?: "unset");
      std::fflush(stdout);
      _exit(0);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
  };
  const std::string bounded = run(nullptr, nullptr);
  EXPECT_NE(bounded.find(std::string("GOMP_SPINCOUNT=") + kOpenMpSpinCount + ";"), std::string::npos) << bounded;
  EXPECT_EQ(bounded.find("not re-executed"), std::string::npos) << bounded;
  EXPECT_NE(run("123", nullptr).find("GOMP_SPINCOUNT=123; not re-executed"), std::string::npos);
  EXPECT_NE(run(nullptr, "passive").find("GOMP_SPINCOUNT=unset; not re-executed"), std::string::npos);
}

}  // namespace
}  // namespace zarvo
