// A stand-in for the application's binary in the launcher's tests: prints the file it runs from,
// then each argument, argv[0] included, each followed by NUL.
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
  std::fwrite(exe, 1, n > 0 ? static_cast<size_t>(n) : 0, stdout);
  std::fputc('\0', stdout);
  for (int i = 0; i < argc; ++i) {
    std::fputs(argv[i], stdout);
    std::fputc('\0', stdout);
  }
  return 0;
}
