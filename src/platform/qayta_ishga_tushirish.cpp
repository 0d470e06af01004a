#include "platform/qayta_ishga_tushirish.h"

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zarvo {

Result<void, QaytaOchishXatosi> chiqqachIshgaTushir(const std::filesystem::path& dastur,
                                                    const std::vector<std::string>& argumentlar) {
  // Everything the helper needs is prepared before the fork: after it only async-signal-safe calls.
  std::string yol = dastur.string();
  std::vector<char*> argv;
  argv.push_back(yol.data());
  std::vector<std::string> nusxa = argumentlar;
  for (std::string& a : nusxa) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t ota = ::getpid();

  pid_t pid = ::fork();
  if (pid < 0) return Error<QaytaOchishXatosi>{QaytaOchishXatosi::yordamchiYoq, std::string("fork: ") + std::strerror(errno)};
  if (pid > 0) return {};

  ::setsid();
  // A descriptor kept open here (the one-copy lock above all) would outlive the old copy.
  ::syscall(SYS_close_range, 3u, ~0u, 0u);
  sigset_t hammasi;
  ::sigemptyset(&hammasi);
  ::sigprocmask(SIG_SETMASK, &hammasi, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  // Once the old process has ended, the helper is handed to another parent.
  const timespec kutish{0, 50'000'000};
  while (::getppid() == ota) ::nanosleep(&kutish, nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace zarvo
