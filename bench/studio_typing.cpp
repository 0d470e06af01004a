// Typing into the studio's document page: the real page (StudiyaVC) and the real store on the
// offscreen platform, documents of 20 KB, 1 MB and 4 MB. For each, keystrokes are sent to the text
// view at a typist's pace (one per 60 ms); prints the time from a keystroke's arrival to its return
// on the main thread (p50 and max; goal max <= 8 ms at every size) and the longest stall of the
// main thread between keystrokes (the gap between two ticks of a 2 ms timer, less the 2 ms: the
// page's saving and painting; goal <= 16 ms at 1 MB), beside the load average. A busy machine
// stretches a gap by taking the processor away, so beside it stands the most processor time the
// main thread itself spent within one gap. Then how long the last keystroke took to reach the
// disk, and for scale the same keystrokes into a plain text view of the same text.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "olchov.h"
#include "studio_seams.h"
#include "platform/qt/qt_main_queue.h"
#include "studio/hujjat_ombori.h"
#include "support/temp_home.h"
#include "ui/studiya/studiya_vc.h"

namespace {

using namespace zarvo;

constexpr int kKeystrokes = 80;
constexpr int kPaceMs = 60;
constexpr int kTickMs = 2;

// Paragraphs of prose, as a cleaned transcript reads, up to `bytes`.
std::string transcript(std::size_t bytes) {
  const std::string sentence = "Bugun biz yangi loyiha haqida gaplashdik va keyingi qadamlarni belgiladik. ";
  std::string text;
  while (text.size() < bytes) {
    for (int i = 0; i < 8; ++i) text += sentence;
    text += "\n\n";
  }
  text.resize(bytes);
  return text;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// The longest gap between two ticks less the tick, and the most processor time spent within one.
struct Stall {
  double wall = 0, cpu = 0;
  void add(const Stall& o) {
    wall = std::max(wall, o.wall);
    cpu = std::max(cpu, o.cpu);
  }
};

// Runs the event loop for `ms`.
Stall runLoop(int ms) {
  QElapsedTimer clock;
  clock.start();
  double last = 0, lastCpu = bench::threadCpuMs();
  Stall longest;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6, cpu = bench::threadCpuMs();
    longest.add({now - last - kTickMs, cpu - lastCpu});
    last = now;
    lastCpu = cpu;
  });
  tick.start(kTickMs);
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::WaitForMoreEvents, kTickMs);
  return longest;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  test::TempHome home;
  QApplication app(argc, argv);
  installQtMainQueue();

  HujjatOmbori store(home.path() / "hujjatlar", hujjatFayliniYoz, Clock::system());
  StudiyaVC page(bench::inertStudioSeams(store));
  page.resize(760, 620);
  page.show();
  auto* view = page.findChild<QTextEdit*>("matnView");

  // Keystrokes into the middle of the view's text, one per kPaceMs; their times to return, and the
  // longest stall of the loop in between.
  auto type = [](QTextEdit* view, std::vector<double>& keys, Stall& stall) {
    view->setFocus();
    QTextCursor c = view->textCursor();
    c.setPosition(view->document()->characterCount() / 2);
    view->setTextCursor(c);
    runLoop(300);
    for (int i = 0; i < kKeystrokes; ++i) {
      const QString ch(QChar(u'a' + i % 26));
      QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, ch);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, ch);
      QElapsedTimer t;
      t.start();
      QApplication::sendEvent(view, &press);
      keys.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
      QApplication::sendEvent(view, &release);
      stall.add(runLoop(kPaceMs));
    }
  };

  std::printf("%d keystrokes, one per %d ms, into the middle of the text; %s\n", kKeystrokes, kPaceMs,
              bench::loadAverage().c_str());
  for (const std::size_t bytes : {std::size_t(20) << 10, std::size_t(1) << 20, std::size_t(4) << 20}) {
    const Hujjat doc = store.saqla("/tmp/bench.mp3", 65, {{0, 1, "x"}}, Apostrof::standart).value();
    const std::string text = transcript(bytes);
    if (!hujjatFayliniYoz(*store.matnFayl(doc.id, MatnTuri::chiroyli), text)) return 1;
    page.hujjatniOch(doc);
    std::vector<double> keys;
    Stall stall;
    type(view, keys, stall);
    // The typed text reaches the file without any further event. Taking it from the view is what a
    // save without the page's own copy of the text would cost the main thread; timed for scale.
    const double beforeCopy = bench::threadCpuMs();
    const std::string expected = view->toPlainText().toStdString();
    const double copyMs = bench::threadCpuMs() - beforeCopy;
    const auto file = *store.matnFayl(doc.id, MatnTuri::chiroyli);
    auto written = [&] { return readWholeFile(file).value_or(std::string()) == expected; };
    QElapsedTimer onDisk;
    onDisk.start();
    while (!written() && onDisk.elapsed() < 10000) runLoop(5);
    std::printf("%5zu KB: keystroke p50 %.2f ms, max %.2f ms (goal <= 8); longest stall between keystrokes %.1f ms "
                "(goal <= 16 at 1 MB), the main thread's own work in it %.1f ms (the whole text taken from the view: "
                "%.1f ms); last keystroke on disk after %lld ms%s; %s\n",
                bytes >> 10, percentile(keys, 0.5), percentile(keys, 1.0), stall.wall, stall.cpu, copyMs,
                static_cast<long long>(onDisk.elapsed()),
                written() ? "" : " (NOT WRITTEN)",
                bench::loadAverage().c_str());
    std::fflush(stdout);

    // For scale, in the same run: a plain text view of the same size and look, saving nothing.
    QTextEdit plain;
    plain.setFont(view->font());
    plain.setAcceptRichText(false);
    plain.resize(760, 620);
    plain.show();
    plain.setPlainText(QString::fromStdString(text));
    std::vector<double> plainKeys;
    Stall plainStall;
    type(&plain, plainKeys, plainStall);
    std::printf("         a plain text view: keystroke p50 %.2f ms, max %.2f ms; longest stall %.1f ms, its own work %.1f ms\n",
                percentile(plainKeys, 0.5), percentile(plainKeys, 1.0), plainStall.wall, plainStall.cpu);
    std::fflush(stdout);
  }
  return 0;
}
