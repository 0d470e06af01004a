#include "main/openmp_spin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace zarvo {
namespace {

// Set beside GOMP_SPINCOUNT by the copy that re-executes, so that the new copy knows the bound is
// its own and not the user's.
constexpr const char* kOwnBound = "ZARVO_OWN_GOMP_SPINCOUNT";

// The path of the file mapped at `address`, from /proc/self/maps; empty when none is.
std::string mappedFile(const void* address) {
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<unsigned long>(address);
  for (std::string line; std::getline(maps, line);) {
    unsigned long start = 0, end = 0;
    int path = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &path) < 2 || path == 0) continue;
    if (at >= start && at < end) return line.substr(static_cast<size_t>(path));
  }
  return {};
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string exeLink() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string("?");
}

std::string notSet(const std::string& why) {
  return std::string("OpenMP: GOMP_SPINCOUNT=") + kOpenMpSpinCount + " qoʻyilmadi (" + why +
         "); iplar libgomp'ning odatiy kutishi bilan ishlaydi";
}

}  // namespace

std::optional<std::string> boundOpenMpSpinning(char** argv) {
  if (std::getenv(kOwnBound) != nullptr) {
    ::unsetenv(kOwnBound);
    ::unsetenv("GOMP_SPINCOUNT");
    return std::nullopt;
  }
  if (std::getenv("GOMP_SPINCOUNT") != nullptr || std::getenv("OMP_WAIT_POLICY") != nullptr) return std::nullopt;
  // Started through the dynamic loader, /proc/self/exe is the loader, which run again would take
  // the program's arguments as its own; under valgrind it is valgrind's tool, which cannot run alone.
  const std::string self = mappedFile(reinterpret_cast<const void*>(&boundOpenMpSpinning));
  if (!sameFile("/proc/self/exe", self)) {
    return notSet("/proc/self/exe dasturning oʻzi emas: " + exeLink() + ", dastur: " + (self.empty() ? "?" : self));
  }
  const bool ready = ::setenv("GOMP_SPINCOUNT", kOpenMpSpinCount, 1) == 0 && ::setenv(kOwnBound, "1", 1) == 0;
  if (ready) ::execv("/proc/self/exe", argv);
  // The program stays as it started; libgomp has already read the environment.
  const int error = errno;
  ::unsetenv(kOwnBound);
  ::unsetenv("GOMP_SPINCOUNT");
  return notSet(std::string(ready ? "qayta ishga tushirib boʻlmadi: " : "muhitga yozib boʻlmadi: ") +
                std::strerror(error));
}

}  // namespace zarvo
