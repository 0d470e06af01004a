/*
 * Cuts a requested thread count to the processors this process may run on, then to the
 * environment's limit; the result stays at least 1.
 */
#include "core/compute_threads.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace zarvo {

int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  // hardware_concurrency() may return 0 when the count is unknown, hence the floor.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int userThreadLimit() {
  const char* text = std::getenv("ZARVO_THREADS");
  if (text == nullptr) return 0;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  // The whole text must be a number from 1 to 1024: "4" gives 4, while "4x", "" and "2000" give 0.
  return end != text && *end == '\0' && n > 0 && n <= 1024 ? static_cast<int>(n) : 0;
}

int jobThreads(int wanted) {
  int n = std::min(usableProcessors(), std::max(1, wanted));
  if (const int limit = userThreadLimit(); limit > 0) n = std::min(n, limit);
  return n;
}

}  // namespace zarvo
