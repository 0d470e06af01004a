// PrivateBus: a session-type D-Bus daemon of the test's own, ended with the object. address is
// empty when the daemon did not start.
#pragma once

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zarvo::test {

struct PrivateBus {
  std::string address;
  pid_t pid = 0;
  PrivateBus() {
    FILE* f = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (!f) return;
    char line[512];
    if (std::fgets(line, sizeof line, f)) address = std::string(line, std::strcspn(line, "\n"));
    if (std::fgets(line, sizeof line, f)) pid = static_cast<pid_t>(std::atoi(line));
    ::pclose(f);
  }
  ~PrivateBus() {
    if (pid > 0) ::kill(pid, SIGTERM);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
};

}  // namespace zarvo::test
