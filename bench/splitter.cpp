// The translation's sentence splitter over texts of 256 KiB, 512 KiB and 1 MiB in ordinary and
// hostile shapes: prints the time of each size, the ratio of the 1 MiB time to the 256 KiB one (4
// when the time grows linearly with the length) and the load average. Goal: every 1 MiB text
// splits in under 1 s on one core, with ratios near 4.
#include <cstdio>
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
  std::printf("%-28s %10s %10s %10s %8s\n", "shape", "256 KiB", "512 KiB", "1 MiB", "ratio");
  for (const Shakl& sh : shakllar) {
    std::vector<double> vaqtlar;
    for (std::size_t hajm : hajmlar) {
      const std::string matn = sh.yasa(hajm);
      std::vector<double> urinishlar;
      for (int i = 0; i < 3; ++i) urinishlar.push_back(bench::seconds([&] { (void)zarvo::MatnBoluvchi::bol(matn); }));
      vaqtlar.push_back(bench::median(urinishlar));
    }
    std::printf("%-28s %9.3fs %9.3fs %9.3fs %8.2f\n", sh.nom, vaqtlar[0], vaqtlar[1], vaqtlar[2], vaqtlar[2] / vaqtlar[0]);
  }
  std::printf("%s\n", bench::loadAverage().c_str());
  return 0;
}
