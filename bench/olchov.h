// Helpers shared by the benches: wall time of one call, min and median of repeated runs, the load
// average to print beside a figure, the calling thread's processor time, this process's resident
// memory, and busy-loop processes that load the machine on purpose.
#pragma once

#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace bench {

template <typename F>
double seconds(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Figure {
  double min = 0, median = 0;
};

inline Figure figure(const std::vector<double>& values) {
  return {*std::min_element(values.begin(), values.end()), median(values)};
}

// One untimed warm-up call of measure(), then `repeats` timed ones (at least 1); measure returns
// the figure of one run.
template <typename F>
Figure repeated(int repeats, F&& measure) {
  measure();
  std::vector<double> values;
  for (int i = 0; i < std::max(1, repeats); ++i) values.push_back(measure());
  return figure(values);
}

inline int processors() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

// "load average N" over the last minute, with a warning when it exceeds the processors: other work
// on the machine then skews the figure beside it.
inline std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = -1;
  in >> one;
  if (one < 0) return "load average ?";
  char text[112];
  std::snprintf(text, sizeof text, "load average %.2f%s", one,
                one > processors() ? " (MORE THAN THE PROCESSORS: figures skewed)" : "");
  return text;
}

// The processor time the calling thread has used, in ms: on a busy machine, the work it did
// within a stretch of wall time that others' work stretched.
inline double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// VmRSS or VmHWM of this process, in MB.
inline double statusMB(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size() + 1)) / 1024.0;
  return -1;
}

// The peak (VmHWM) starts again from the present size.
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Processes that only spin, as other programs loading the machine would; stopped when this object
// goes, and killed with the bench if it dies first. `Where` says whose they look like: a program
// the user started elsewhere (a build in a terminal) runs in a session of its own, and with the
// kernel's autogroups the scheduler shares the processors between sessions before threads; loops
// in the bench's own session compete thread by thread, the worst case.
class BusyLoops {
 public:
  enum class Where { otherSession, thisSession };
  static const char* name(Where where) {
    return where == Where::otherSession ? "in another session" : "in this session";
  }

  BusyLoops(int count, Where where) {
    std::fflush(stdout);
    if (where == Where::thisSession) {
      for (int i = 0; i < count; ++i) spawn(children_);
      return;
    }
    // A leader in its own session holds the loops, so that they share one autogroup.
    const pid_t leader = fork();
    if (leader == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() == 1) _exit(0);
      setsid();
      std::vector<pid_t> loops;
      for (int i = 0; i < count; ++i) spawn(loops);
      for (;;) pause();
    }
    if (leader > 0) children_.push_back(leader);
  }
  ~BusyLoops() {
    for (pid_t child : children_) kill(child, SIGKILL);
    for (pid_t child : children_) waitpid(child, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  static void spawn(std::vector<pid_t>& into) {
    const pid_t child = fork();
    if (child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() == 1) _exit(0);
      for (;;) __asm__ volatile("");
    }
    if (child > 0) into.push_back(child);
  }
  std::vector<pid_t> children_;
};

}  // namespace bench
