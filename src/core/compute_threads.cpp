#include "core/compute_threads.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace zarvo {

int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int jobThreads(int wanted) { return std::clamp(usableProcessors(), 1, std::max(1, wanted)); }

}  // namespace zarvo
