// Bench of the dictation round trip through the running application (the stand-in engine, so
// recognition itself is excluded), under the X server and sound server of the environment:
//  - start: from starting the process to its hot key being ready (after the tray is built);
//  - finish: from the second hot-key press to the text at a focused window.
// Prints medians. Run with bench/dictation.sh, which starts the services.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/ilova_jarayoni.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "platform/x11/x11_test_clients.h"

namespace {

using Soat = std::chrono::steady_clock;

double ms(Soat::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::size_t sanoq(const std::string& matn, const std::string& nima) {
  std::size_t n = 0;
  for (auto p = matn.find(nima); p != std::string::npos; p = matn.find(nima, p + 1)) ++n;
  return n;
}

}  // namespace

int main() {
  using namespace zarvo::test;
  // The application's log, in the home bench/services.sh made, is where the bench reads its steps.
  zarvo::VumraLog::faylniBer(zarvo::Yollar::log());
  if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER")) {
    std::fprintf(stderr, "DISPLAY and PULSE_SERVER must be set: run bench/dictation.sh\n");
    return 1;
  }
  constexpr int kIshgaTushish = 7, kDiktovka = 15;
  const std::string tayyor = ": 0 (0 = OK)";

  std::vector<double> boshlanish;
  for (int i = 0; i < kIshgaTushish; ++i) {
    IlovaMuhiti muhit;
    const auto t0 = Soat::now();
    IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
    if (!logdaKut(tayyor)) return std::fprintf(stderr, "the application did not start\n"), 1;
    boshlanish.push_back(ms(Soat::now() - t0));
  }

  std::vector<double> yakun;
  {
    IlovaMuhiti muhit;
    IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
    if (!logdaKut(tayyor)) return std::fprintf(stderr, "the application did not start\n"), 1;
    // Without a tray the main window shows at start; the receiver takes the focus after it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    TestReceiver qabul;
    for (int i = 0; i < kDiktovka; ++i) {
      const std::size_t boshlar = sanoq(logMatni(), "record start: ok");
      hotkeyBos();
      if (!waitFor([&] { return sanoq(logMatni(), "record start: ok") > boshlar; }, 10))
        return std::fprintf(stderr, "recording did not start\n"), 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      const std::size_t oldin = qabul.text().size();
      const auto t0 = Soat::now();
      hotkeyBos();
      if (!waitFor([&] { return qabul.text().size() >= oldin + 12; }, 10))
        return std::fprintf(stderr, "the text did not arrive\n"), 1;
      yakun.push_back(ms(Soat::now() - t0));
      // Let the clipboard come back before the next round.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
  }

  std::printf("start to hot key ready: median %.1f ms over %d starts (goal <= 250 ms)\n", median(boshlanish),
              kIshgaTushish);
  std::printf("second press to text at the window: median %.1f ms over %d dictations (goal <= 30 ms)\n",
              median(yakun), kDiktovka);
  return 0;
}
