// The studio's document list over large libraries: the real section (StudiyaVC) and store on the
// offscreen platform, libraries of 1,000, 10,000 and 100,000 documents made on disk first. Per size
// it prints the first show (from show() until the list holds every document and has painted), the
// later shows (from show() until the first paint, the fresh listing still being read behind it),
// the longest stall of the main thread over all of that (the gap between two ticks of a 5 ms timer,
// less the 5 ms) and the most processor time the main thread itself spent within one such gap (a
// busy machine stretches the gaps), the peak resident memory over the size's rest before it and
// what stays after, and, for scale, one listing read by the store alone. Goals at 10,000 documents:
// first show <= 1 s, later shows <= 100 ms; at every size: stall <= 100 ms. The load average is
// printed beside each line. The allocator's policy is the application's. Arguments: the library sizes
// to measure instead.
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "core/main_queue.h"
#include "main/allocator_policy.h"
#include "main_thread_stalls.h"
#include "olchov.h"
#include "studio_seams.h"
#include "platform/qt/qt_main_queue.h"
#include "studio/hujjat_ombori.h"
#include "studio/kutubxona_yasash.h"
#include "support/temp_home.h"
#include "ui/studiya/hujjat_royxati.h"
#include "ui/studiya/studiya_vc.h"

namespace {

using namespace zarvo;

constexpr int kLaterShows = 7;

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void measure(int documents) {
  test::TempDir dir;
  const auto root = dir.path() / "hujjatlar";
  test::kutubxonaYasa(root, documents);
  HujjatOmbori store(root, hujjatFayliniYoz, Clock::system());
  const double listing = bench::seconds([&] { store.royxat(); });
  const double rest = bench::statusMB("VmRSS:");
  bench::resetPeak();

  QElapsedTimer clock;
  clock.start();
  bench::MainThreadStalls stalls;

  StudiyaVC page(bench::inertStudioSeams(store));
  page.resize(820, 640);
  auto* list = page.findChild<HujjatRoyxati*>();
  PaintCounter painted(list->viewport());

  const qint64 firstStart = clock.elapsed();
  page.show();
  bench::runUntil([&] { return int(list->hujjatlar().size()) == documents; });
  const int paintsBefore = painted.paints;
  bench::runUntil([&] { return painted.paints > paintsBefore; });
  const double first = (clock.elapsed() - firstStart) / 1000.0;

  std::vector<double> later;
  for (int i = 0; i < kLaterShows; ++i) {
    page.hide();
    QCoreApplication::processEvents();
    const int paints = painted.paints;
    const qint64 start = clock.elapsed();
    page.show();
    bench::runUntil([&] { return painted.paints > paints; });
    later.push_back((clock.elapsed() - start) / 1000.0);
    // The fresh listing behind this show: one more asked after it arrives in order behind it.
    bool fresh = false;
    store.royxatniFondaOqi([&fresh](std::vector<Hujjat>) { postToMain([&fresh] { fresh = true; }); });
    bench::runUntil([&] { return fresh; });
  }
  stalls.stop();
  const bench::Figure f = bench::figure(later);
  std::printf("%6d documents: first show %.3f s (goal <= 1), later shows min %.1f / median %.1f / max %.1f ms "
              "(goal <= 100), longest main-thread stall %lld ms (goal <= 100), the main thread's own work in it "
              "%.0f ms; peak %.0f MB over rest, %.0f MB held after; one listing on the store's thread %.3f s; %s\n",
              documents, first, f.min * 1000, f.median * 1000, *std::max_element(later.begin(), later.end()) * 1000,
              static_cast<long long>(stalls.longest()), stalls.longestWork(), bench::statusMB("VmHWM:") - rest,
              bench::statusMB("VmRSS:") - rest,
              listing, bench::loadAverage().c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  setAllocatorPolicy();  // as the application's entry does
  qputenv("QT_QPA_PLATFORM", "offscreen");
  test::TempHome home;
  QApplication app(argc, argv);
  installQtMainQueue();
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 100000};
  for (int documents : sizes) measure(documents);
  return 0;
}
