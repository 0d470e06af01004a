/*
 * Reads the command's output to end of file before pclose() reaps the shell, so a command that
 * prints a lot cannot block on a full pipe.
 */
#include "support/qobiq.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace zarvo::test {

std::pair<std::string, int> qobiq(const std::string& buyruq) {
  std::string chiqish;
  FILE* p = ::popen(buyruq.c_str(), "r");
  if (!p) return {"", -1};
  std::array<char, 4096> buf;
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) chiqish.append(buf.data(), n);
  const int holat = ::pclose(p);
  return {chiqish, WIFEXITED(holat) ? WEXITSTATUS(holat) : -1};
}

}  // namespace zarvo::test
