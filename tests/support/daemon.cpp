/*
 * Forks a child that turns into the requested program, and later ends it by pid. After the fork
 * only the child runs on past the pid checks, and it leaves through _exit, so the test's own exit
 * handlers do not run in it.
 */
#include "support/daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace zarvo::test {

pid_t spawnDaemon(const std::vector<std::string>& argv, int inFd, const std::string& logFile,
                  const std::vector<std::pair<std::string, std::string>>& env) {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid > 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // A parent that ended before prctl() took effect would send no signal; a changed parent pid
  // reveals that.
  if (::getppid() != parent) ::_exit(127);
  const int in = inFd >= 0 ? inFd : ::open("/dev/null", O_RDONLY);
  const int out = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(out, 2);
  for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

void stopDaemon(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  // Makes a second call do nothing instead of signalling a reused pid.
  pid = -1;
}

}  // namespace zarvo::test
