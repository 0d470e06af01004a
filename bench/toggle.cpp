// Bench of "zarvo --toggle", the command a desktop's shortcut runs at every press: from starting the
// program to its exit once the running copy confirmed the request, through the launcher and through
// the application's own binary (what the command cost before the launcher, every library of the
// application mapped and relocated); with a copy running (the test application) and with none.
// Prints min and median of each beside a program that does nothing (/bin/true, the floor of any
// start on this machine), the launcher's share of the application binary's time, and the load
// average beside each figure. Run with bench/toggle.sh, which starts the services.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ilova_jarayoni.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "olchov.h"

extern char** environ;

namespace {

// One "<program> --toggle" run, its output discarded: seconds, and its exit status through holat.
double toggle(const char* dastur, int& holat) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::string nom = "zarvo", bayroq = "--toggle";
  char* argv[] = {nom.data(), bayroq.data(), nullptr};
  pid_t pid = 0;
  int status = 0;
  const double s = bench::seconds([&] {
    if (posix_spawn(&pid, dastur, &fa, nullptr, argv, environ) == 0) ::waitpid(pid, &status, 0);
  });
  posix_spawn_file_actions_destroy(&fa);
  holat = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return s;
}

struct Qator {
  const char* nom;
  const char* dastur;
  int kutilgan;  // the exit status expected
  std::vector<double> vaqtlar = {};
  int yomon = 0;  // runs whose exit status was not the expected one
};

// Runs every program `runs` times, taking turns, after one warm-up run each.
void olch(std::vector<Qator>& qatorlar, int runs) {
  int holat = 0;
  for (auto& q : qatorlar) toggle(q.dastur, holat);
  for (int i = 0; i < runs; ++i)
    for (auto& q : qatorlar) {
      q.vaqtlar.push_back(toggle(q.dastur, holat) * 1e3);
      if (holat != q.kutilgan) ++q.yomon;
    }
}

void chop(const char* sarlavha, const std::vector<Qator>& qatorlar) {
  std::printf("%s\n", sarlavha);
  for (const auto& q : qatorlar) {
    const bench::Figure f = bench::figure(q.vaqtlar);
    std::printf("  %-44s min %6.1f ms, median %6.1f ms over %zu runs%s  [%s]\n", q.nom, f.min, f.median,
                q.vaqtlar.size(), q.yomon ? " (SOME RUNS FAILED)" : "", bench::loadAverage().c_str());
  }
  const double launcher = bench::median(qatorlar[0].vaqtlar), ilova = bench::median(qatorlar[1].vaqtlar);
  std::printf("  launcher / application binary (medians): %.2f  [%s]\n", launcher / ilova,
              bench::loadAverage().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zarvo::test;
  zarvo::VumraLog::faylniBer(zarvo::Yollar::log());
  if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER")) {
    std::fprintf(stderr, "DISPLAY and PULSE_SERVER must be set: run bench/toggle.sh\n");
    return 1;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  IlovaMuhiti muhit;

  std::vector<Qator> yoq = {{"zarvo --toggle (the launcher)", ZARVO_BIN, 1},
                            {"zarvo-ilova --toggle (the application binary)", ZARVO_ILOVA, 1},
                            {"/bin/true (the floor of any start)", "/bin/true", 0}};
  olch(yoq, runs);
  chop("No copy running (exit status 1, the words on stderr):", yoq);

  IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  if (!logdaKut(": 0 (0 = OK)")) return std::fprintf(stderr, "the application did not start\n"), 1;
  std::vector<Qator> bor = {{"zarvo --toggle (the launcher)", ZARVO_BIN, 0},
                            {"zarvo-ilova --toggle (the application binary)", ZARVO_ILOVA, 0},
                            {"/bin/true (the floor of any start)", "/bin/true", 0}};
  olch(bor, runs);
  chop("A copy running (exit status 0 once it confirmed):", bor);
  return 0;
}
