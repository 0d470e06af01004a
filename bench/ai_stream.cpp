// An AI action whose provider streams its answer in one-byte pieces, up to the client's answer cap,
// into the studio's document page: the real runner (AmalIshi) and the real page (StudiyaVC) on the
// offscreen platform, a scripted provider on the runner's worker. Prints the page's peak resident
// memory over the process at rest and the longest stall of the main thread (the gap between two
// ticks of a 10 ms timer, less the 10 ms), beside the load average. Goal: peak <= 150 MB over rest,
// longest stall <= 100 ms. A run past 2 GB over rest or 180 s is stopped and reported as such.
// Then what the page itself holds once the heap's free memory is handed back: the text view's own
// cost of the text, the floor under the peak. The allocator's policy is the application's.
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "ai/amal_ishi.h"
#include "ai/llm_mijoz.h"
#include "core/worker_group.h"
#include "main/allocator_policy.h"
#include "olchov.h"
#include "studio_seams.h"
#include "platform/qt/qt_fon.h"
#include "platform/qt/qt_main_queue.h"
#include "studio/hujjat_ombori.h"
#include "support/temp_home.h"
#include "ui/studiya/studiya_vc.h"

namespace {

using namespace zarvo;

constexpr std::size_t kCap = LLMMijoz::Hajmlar{}.javob;
constexpr double kMaxSeconds = 180;
constexpr double kMaxOverRestMB = 2048;

// An answer of plain prose in paragraphs, handed over one byte at a time as fast as the runner
// takes it, up to the cap.
class OneBytePieces final : public ChatMijoz {
 public:
  LLMNatija<void> oqim(const Provayder&, const std::string&, const std::string&, const std::string&,
                       const std::string&, const std::string&, const DeltaFn& onDelta,
                       HttpCancel* bekor) const override {
    static const std::string kParagraph = [] {
      std::string p;
      while (p.size() < 400) p += "Salom, dunyo. Bu matn suniy intellekt javobi sifatida bolak-bolak keladi. ";
      return p + "\n\n";
    }();
    std::string piece(1, ' ');
    for (std::size_t i = 0; i < kCap; ++i) {
      if ((i & 0xFFFF) == 0 && bekor && bekor->cancelled()) return LLMXato::of(LLMXato::Tur::bekorQilindi).xato();
      piece[0] = kParagraph[i % kParagraph.size()];
      onDelta(piece);
      sent.store(i + 1, std::memory_order_relaxed);
    }
    return {};
  }
  mutable std::atomic<std::size_t> sent{0};
};

}  // namespace

int main(int argc, char** argv) {
  setAllocatorPolicy();  // as the application's entry does
  qputenv("QT_QPA_PLATFORM", "offscreen");
  test::TempHome home;
  QApplication app(argc, argv);
  installQtMainQueue();

  QtLongJobPool pool;
  WorkerGroup workers(pool.fon());
  auto provider = std::make_shared<OneBytePieces>();
  Provayder custom = *provayderTop("custom");
  custom.baseURL = "http://127.0.0.1:9/v1";
  AmalIshi runner(provider,
                  UlanishManbai{[custom] { return std::optional<Provayder>(custom); }, [] { return true; },
                                [] { return std::string("http://127.0.0.1:9/v1"); }, [] { return std::string("m"); },
                                [] { return std::string("k"); }},
                  workers);

  HujjatOmbori store(home.path() / "hujjatlar", hujjatFayliniYoz, Clock::system());
  StudiyaQismlari m = bench::inertStudioSeams(store);
  m.aiSozlangan = [] { return true; };
  m.amalBajar = [&runner](const Amal& a, const std::string& matn, AmalIshi::MatnFn d, AmalIshi::MatnFn t,
                          AmalIshi::XatoFn x) { return runner.bajar(a, matn, std::move(d), std::move(t), std::move(x)); };
  StudiyaVC page(std::move(m));
  page.resize(760, 620);
  page.show();
  const Hujjat doc = store.saqla("/tmp/bench.mp3", 65, {{0, 1, "Bench matni."}}, Apostrof::standart).value();
  page.hujjatniOch(doc);
  QApplication::processEvents();

  const double rest = bench::statusMB("VmRSS:");
  bench::resetPeak();
  std::printf("%s; at rest %.0f MB; answer cap %zu MiB in one-byte pieces\n", bench::loadAverage().c_str(), rest,
              kCap >> 20);
  std::fflush(stdout);

  QElapsedTimer clock;
  clock.start();
  qint64 lastTick = 0, longestStall = 0, stallAt = 0, lastReport = 0;
  bool stopped = false;
  page.sahifa().amalMenyusi()->actions().first()->trigger();
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    if (lastTick > 0 && now - lastTick - 10 > longestStall) {
      longestStall = now - lastTick - 10;
      stallAt = now;
    }
    lastTick = now;
    const double over = bench::statusMB("VmRSS:") - rest;
    if (now - lastReport >= 10000) {
      lastReport = now;
      std::printf("  %5.1f s: %6.1f MiB sent, %6.1f MiB on the page, %7.1f MB over rest\n", now / 1000.0,
                  provider->sent.load() / 1048576.0,
                  page.findChild<QTextEdit*>("matnView")->document()->characterCount() / 1048576.0, over);
      std::fflush(stdout);
    }
    const auto onPage = static_cast<std::size_t>(page.findChild<QTextEdit*>("matnView")->document()->characterCount());
    if (!page.bandmi() && onPage > kCap) {
      QApplication::quit();
    } else if (now > kMaxSeconds * 1000 || over > kMaxOverRestMB) {
      stopped = true;
      QApplication::quit();
    }
  });
  tick.start(10);
  QApplication::exec();
  const double seconds = clock.elapsed() / 1000.0;
  const double peak = bench::statusMB("VmHWM:") - rest;
  const double pageMiB = page.findChild<QTextEdit*>("matnView")->document()->characterCount() / 1048576.0;
  std::printf("%s after %.1f s: %.1f MiB sent, %.1f MiB on the page\n",
              stopped ? "STOPPED (past the time or memory limit)" : "finished", seconds,
              provider->sent.load() / 1048576.0, pageMiB);
  std::printf("peak RSS over rest %.0f MB (goal <= 150), longest main-thread stall %lld ms at %.1f s (goal <= 100); %s\n",
              peak, static_cast<long long>(longestStall), stallAt / 1000.0, bench::loadAverage().c_str());
  // What the page itself holds: the heap's free memory handed back first, so that only what is in
  // use counts (the text view's own cost of this text, the floor under the peak).
  malloc_trim(0);
  std::printf("held at the end, free heap handed back: %.0f MB over rest\n", bench::statusMB("VmRSS:") - rest);
  std::fflush(stdout);
  if (stopped) {
    // The queue may hold millions of pieces: leave without draining it.
    std::_Exit(1);
  }
  // For scale, in the same run: the same text set at once into a second page of the same kind.
  const QString text = page.findChild<QTextEdit*>("matnView")->toPlainText();
  QTextEdit reference;
  reference.resize(760, 620);
  reference.show();
  const double before = bench::statusMB("VmRSS:");
  bench::resetPeak();
  reference.setPlainText(text);
  reference.verticalScrollBar()->setValue(reference.verticalScrollBar()->maximum());
  QApplication::processEvents();
  std::printf("the same %.1f MiB set at once into a plain text view: peak %.0f MB over what was held before\n",
              text.size() / 1048576.0, bench::statusMB("VmHWM:") - before);
  workers.stop();
  workers.join();
  return 0;
}
