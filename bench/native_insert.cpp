// Bench of the dictation's last step on sway (sway 1.7 headless with XWayland,
// tests/app/sway_session.h): from the second press ("zarvo --toggle", as sway's binding runs it)
// to the text in a native GTK window, which it reaches through Zarvo's virtual keyboard, beside the
// same for an X window, which it reaches the X way. The Wayland way may cost at most 100 ms more.
// Prints medians with the load average. Run with bench/native_insert.sh, which starts the sound
// server.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/ilova_jarayoni.h"
#include "app/native_text_window.h"
#include "app/sway_session.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "dictation_rounds.h"
#include "olchov.h"
#include "platform/x11/x11_test_clients.h"

int main() {
  using namespace zarvo::test;
  using bench::dictations;
  zarvo::VumraLog::faylniBer(zarvo::Yollar::log());
  if (!std::getenv("PULSE_SERVER"))
    return std::fprintf(stderr, "PULSE_SERVER must be set: run bench/native_insert.sh\n"), 1;
  constexpr int kDiktovka = 9;
  const std::string matn = "Oʻzbekiston gʻalabasi";

  SwaySession sway;
  if (!sway.ok()) return std::fprintf(stderr, "%s\n", sway.why().c_str()), 1;
  IlovaMuhiti muhit;
  std::vector<std::unique_ptr<ScopedEnv>> env;
  for (const auto& [k, v] : sway.env()) env.push_back(std::make_unique<ScopedEnv>(k, v));
  ScopedEnv sinovMatni("ZARVO_SINOV_MATNI", matn);
  IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  if (!logdaKut(": 0 (0 = OK)")) return std::fprintf(stderr, "the application did not start\n"), 1;
  SeatKeyboard keyboard(sway);
  if (!keyboard.ready()) return std::fprintf(stderr, "no keyboard on sway's seat\n"), 1;

  std::vector<double> native, x;
  {
    NativeTextWindow window(sway);
    if (!window.waitForFocus()) return std::fprintf(stderr, "the native window never had the keyboard\n"), 1;
    // The first dictation also loads what the first use of each way loads: a warm-up, left out.
    native = dictations(kDiktovka + 1, matn.size(), [&] { return window.text(); });
    if (native.empty()) return std::fprintf(stderr, "a dictation into the native window failed\n"), 1;
    native.erase(native.begin());
  }
  {
    TestReceiver receiver;
    if (!sway.waitForFocus(zarvo::SwayFocus::xWindow))
      return std::fprintf(stderr, "the X window never had the keyboard\n"), 1;
    x = dictations(kDiktovka + 1, matn.size(), [&] { return receiver.text(); });
    if (x.empty()) return std::fprintf(stderr, "a dictation into the X window failed\n"), 1;
    x.erase(x.begin());
  }
  const bench::Figure n = bench::figure(native), w = bench::figure(x);
  std::printf("sway 1.7 headless, second press to text (%d dictations each, %s):\n", kDiktovka,
              bench::loadAverage().c_str());
  std::printf("  native window, virtual keyboard: median %.1f ms (min %.1f)\n", n.median, n.min);
  std::printf("  X window, XTest:                 median %.1f ms (min %.1f)\n", w.median, w.min);
  std::printf("  the Wayland way costs %.1f ms more (goal <= 100 ms)\n", n.median - w.median);
  return 0;
}
