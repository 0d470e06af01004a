// The translation's sentence splitter over texts of 256 KiB, 512 KiB and 1 MiB in ordinary and
// hostile shapes: prints the time of each size, the ratio of the 1 MiB time to the 256 KiB one (4
// when the time grows linearly with the length) in wall time and in the thread's processor time
// (which a busy machine does not inflate), the memory pages first touched per 1 MiB split (each
// costs tens of microseconds on a virtual machine) and the load average beside each row.
// Goal: every 1 MiB text splits in under 1 s on one core, with ratios near 4.
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "olchov.h"
#include "translation/matn_boluvchi.h"

namespace {

// Repeats `bolak` after `bosh` until the text is `hajm` bytes long.
std::string toldir(const std::string& bosh, const std::string& bolak, std::size_t hajm) {
  std::string s = bosh;
  while (s.size() < hajm) s += bolak;
  s.resize(hajm);
  return s;
}

// Pages this process has touched for the first time so far (minor faults).
long sahifaXatolari() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_minflt;
}

// This thread's processor time, user and system, in seconds.
double ipVaqti() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Shakl {
  const char* nom;
  std::function<std::string(std::size_t)> yasa;
};

}  // namespace

int main() {
  const std::string nasr =
      "Bugun yigʻilishda «25» masala koʻrildi, jumladan yangi loyiha (https://misol.uz/loyiha_(2)) haqida. "
      "Savollar boʻlsa, info@misol.uz manziliga yozing yoki @yordam_xizmati ga murojaat qiling! #yangilik\n"
      "Ertaga soat 10:00 da davom etamiz; barcha ishtirokchilar oʻz takliflarini tayyorlab kelsin. ";
  const std::vector<Shakl> shakllar = {
      {"ordinary prose", [&](std::size_t n) { return toldir("", nasr, n); }},
      {"\"http://a\" and \")\"", [](std::size_t n) { return toldir("http://a", ")", n); }},
      {"blanks between two words", [](std::size_t n) { return "a" + std::string(n - 2, ' ') + "b"; }},
      {"short sentences", [](std::size_t n) { return toldir("", "Ha. ", n); }},
      {"handles", [](std::size_t n) { return toldir("", "@ab ", n); }},
      {"empty lines", [](std::size_t n) { return toldir("", "a\n", n); }},
  };
  const std::size_t hajmlar[] = {256u << 10, 512u << 10, 1u << 20};
  std::printf("%s\n", bench::loadAverage().c_str());
  std::printf("%-28s %10s %10s %10s %8s %9s %8s\n", "shape", "256 KiB", "512 KiB", "1 MiB", "ratio", "cpu ratio",
              "faults");
  for (const Shakl& sh : shakllar) {
    std::vector<double> vaqtlar, protsessor;
    long sahifalar = 0;
    for (std::size_t hajm : hajmlar) {
      const std::string matn = sh.yasa(hajm);
      std::vector<double> urinishlar, ishlar;
      const long oldin = sahifaXatolari();
      for (int i = 0; i < 3; ++i) {
        // Every split starts from the same cold heap, so that the smaller texts do not run in memory
        // the larger ones left mapped and each size pays for the pages it touches.
        malloc_trim(0);
        const double p0 = ipVaqti();
        urinishlar.push_back(bench::seconds([&] { (void)zarvo::MatnBoluvchi::bol(matn); }));
        ishlar.push_back(ipVaqti() - p0);
      }
      sahifalar = (sahifaXatolari() - oldin) / 3;
      vaqtlar.push_back(bench::median(urinishlar));
      protsessor.push_back(bench::median(ishlar));
    }
    std::printf("%-28s %9.3fs %9.3fs %9.3fs %8.2f %9.2f %8ld  %s\n", sh.nom, vaqtlar[0], vaqtlar[1], vaqtlar[2],
                vaqtlar[2] / vaqtlar[0], protsessor[2] / protsessor[0], sahifalar, bench::loadAverage().c_str());
  }
  return 0;
}
