#include "core/compute_threads.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

namespace zarvo {

namespace {

// Tasks running or waiting for a processor system-wide, the caller included; 0 when unknown.
int runnableTasks() {
  std::ifstream in("/proc/stat");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "procs_running" && in >> value) return static_cast<int>(std::max(0L, value));
    in.ignore(1 << 20, '\n');
  }
  return 0;
}

}  // namespace

int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int freeProcessors() {
  const int usable = usableProcessors();
  const int others = std::max(0, runnableTasks() - 1);
  return std::clamp(usable - others, 1, usable);
}

int jobThreads(int wanted) { return std::clamp(freeProcessors(), 1, std::max(1, wanted)); }

}  // namespace zarvo
