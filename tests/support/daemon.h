// Starting and stopping a helper daemon a test runs of its own (a session bus, a keyring, a sound
// server). spawnDaemon starts argv (looked up on PATH) with standard input from inFd (/dev/null when
// negative), its output appended to logFile and env set over the test's environment; the child is
// sent SIGTERM when the thread that started it ends, so nothing outlives a crashed test. Throws
// std::runtime_error when it cannot fork. stopDaemon sends SIGTERM, waits for the end and clears
// pid; nothing when pid is not positive. waitForDaemon asks ready() every 20 ms until it answers
// true (true) or `seconds` have passed (false): for a daemon's socket or bus name, which announce
// nothing the test could wait on.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zarvo::test {

pid_t spawnDaemon(const std::vector<std::string>& argv, int inFd, const std::string& logFile,
                  const std::vector<std::pair<std::string, std::string>>& env = {});
void stopDaemon(pid_t& pid);

template <typename F>
bool waitForDaemon(F ready, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace zarvo::test
