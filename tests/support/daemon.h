// Starting and stopping a helper daemon a test runs of its own (a session bus, a keyring, a sound
// server). spawnDaemon starts argv (looked up on PATH) with standard input from inFd (/dev/null when
// negative), its output appended to logFile and env set over the test's environment; the child is
// sent SIGTERM when the thread that started it ends, so nothing outlives a crashed test. Throws
// std::runtime_error when it cannot fork. stopDaemon sends SIGTERM, waits for the end and clears
// pid; nothing when pid is not positive.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace zarvo::test {

pid_t spawnDaemon(const std::vector<std::string>& argv, int inFd, const std::string& logFile,
                  const std::vector<std::pair<std::string, std::string>>& env = {});
void stopDaemon(pid_t& pid);

}  // namespace zarvo::test
