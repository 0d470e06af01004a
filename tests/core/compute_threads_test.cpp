#include "core/compute_threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_home.h"

namespace zarvo {
namespace {

// The first `n` processors of the mask; the caller's mask comes back at the end of scope.
class Pinned {
 public:
  explicit Pinned(int n) {
    EXPECT_EQ(sched_getaffinity(0, sizeof all_, &all_), 0);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < n; ++cpu) {
      if (CPU_ISSET(cpu, &all_)) {
        CPU_SET(cpu, &some);
        ++taken;
      }
    }
    EXPECT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
  }
  ~Pinned() { sched_setaffinity(0, sizeof all_, &all_); }

 private:
  cpu_set_t all_;
};

TEST(ComputeThreads, NeverMoreThanWantedOrUsable) {
  test::ScopedEnv zarvo("ZARVO_THREADS", std::nullopt);
  for (int wanted : {-1, 0, 1, 3, 1000}) {
    const int n = jobThreads(wanted);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, std::max(1, wanted));
    EXPECT_LE(n, usableProcessors());
  }
}

// The affinity mask (as taskset or a container sets it) and ZARVO_THREADS bound the count;
// OMP_NUM_THREADS, set by a desktop session for other programs, neither raises nor lowers it.
TEST(ComputeThreads, TheMaskAndZarvoThreadsBoundItAndOpenMpsVariableDoesNot) {
  const int all = usableProcessors();
  struct Case {
    int mask;  // processors pinned to; 0: the whole mask
    const char* omp;
    const char* zarvo;
    int wanted, expected;
  };
  const int two = std::min(all, 2);
  const Case cases[] = {
      {1, nullptr, nullptr, 4, 1},
      {1, "16", nullptr, 4, 1},
      {2, "16", nullptr, 16, two},
      {0, "1", nullptr, 4, std::min(all, 4)},
      {0, nullptr, "1", 4, 1},
      {0, "8", "2", 4, two},
      {1, nullptr, "16", 4, 1},
      {0, nullptr, "0", 4, std::min(all, 4)},
      {0, nullptr, "-3", 4, std::min(all, 4)},
      {0, nullptr, "2x", 4, std::min(all, 4)},
      {0, nullptr, "", 4, std::min(all, 4)},
  };
  for (const Case& c : cases) {
    test::ScopedEnv omp("OMP_NUM_THREADS", c.omp ? std::optional<std::string>(c.omp) : std::nullopt);
    test::ScopedEnv zarvo("ZARVO_THREADS", c.zarvo ? std::optional<std::string>(c.zarvo) : std::nullopt);
    std::optional<Pinned> pinned;
    if (c.mask > 0) pinned.emplace(c.mask);
    EXPECT_EQ(usableProcessors(), c.mask > 0 ? std::min(all, c.mask) : all);
    EXPECT_EQ(jobThreads(c.wanted), c.expected)
        << "mask " << c.mask << ", OMP_NUM_THREADS " << (c.omp ? c.omp : "unset") << ", ZARVO_THREADS "
        << (c.zarvo ? c.zarvo : "unset") << ", wanted " << c.wanted;
  }
}

}  // namespace
}  // namespace zarvo
