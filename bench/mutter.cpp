// Bench of the dictation's last step in a GNOME Wayland session (mutter headless with XWayland,
// tests/app/mutter_session.h): from the second press ("zarvo --toggle", as GNOME's custom shortcut
// runs it) to the text in a native GTK window, which it reaches through the desktop portal's
// RemoteDesktop (stood in for on the session's bus, forwarding to mutter's own), beside the same
// for an X window, which it reaches the X way. The Wayland way may cost at most 100 ms more.
// Prints medians with the load average. Run with bench/mutter.sh, which starts the sound server.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/ilova_jarayoni.h"
#include "app/mutter_session.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "dictation_rounds.h"
#include "olchov.h"
#include "platform/dbus/standin_portal.h"
#include "platform/x11/x11_test_clients.h"

int main() {
  using namespace zarvo::test;
  using bench::dictations;
  zarvo::VumraLog::faylniBer(zarvo::Yollar::log());
  if (!std::getenv("PULSE_SERVER")) return std::fprintf(stderr, "PULSE_SERVER must be set: run bench/mutter.sh\n"), 1;
  constexpr int kDiktovka = 9;
  // The test application's text.
  const std::size_t uzunlik = std::string("Salom, dunyo").size();

  MutterSession mutter;
  if (!mutter.ok()) return std::fprintf(stderr, "%s\n", mutter.why().c_str()), 1;
  StandInPortal portal(R"({"forward": "mutter"})", mutter.busAddress());
  if (!portal.ready()) return std::fprintf(stderr, "the stand-in portal did not start\n"), 1;
  IlovaMuhiti muhit;
  std::vector<std::unique_ptr<ScopedEnv>> env;
  for (const auto& [k, v] : mutter.env()) env.push_back(std::make_unique<ScopedEnv>(k, v));
  IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  if (!logdaKut(": 0 (0 = OK)")) return std::fprintf(stderr, "the application did not start\n"), 1;

  std::vector<double> native, x;
  {
    NativeTextWindow window(mutter);
    if (!window.waitForFocus()) return std::fprintf(stderr, "the native window never had the keyboard\n"), 1;
    // The first dictation also asks the portal for its session: a warm-up, left out.
    native = dictations(kDiktovka + 1, uzunlik, [&] { return window.text(); });
    if (native.empty()) return std::fprintf(stderr, "a dictation into the native window failed\n"), 1;
    native.erase(native.begin());
  }
  {
    TestReceiver receiver;
    x = dictations(kDiktovka, uzunlik, [&] { return receiver.text(); });
    if (x.empty()) return std::fprintf(stderr, "a dictation into the X window failed\n"), 1;
  }
  const bench::Figure n = bench::figure(native), w = bench::figure(x);
  std::printf("mutter 43 headless, second press to text (%d dictations each, %s):\n", kDiktovka,
              bench::loadAverage().c_str());
  std::printf("  native window, RemoteDesktop portal: median %.1f ms (min %.1f)\n", n.median, n.min);
  std::printf("  X window, XTest:                     median %.1f ms (min %.1f)\n", w.median, w.min);
  std::printf("  the Wayland way costs %.1f ms more (goal <= 100 ms)\n", n.median - w.median);
  return 0;
}
