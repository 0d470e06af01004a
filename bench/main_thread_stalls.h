// The main thread's stalls, for the benches that drive a window offscreen: a 5 ms timer ticks on the
// main thread from construction; the longest gap between two ticks, less the 5 ms, is the longest
// stall, and the main thread's own processor time within one gap the most work it did in one (a
// busy machine stretches the gaps). runUntil() turns the event loop until a condition holds.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "olchov.h"

namespace bench {

inline void runUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

class MainThreadStalls {
 public:
  // Returns after the first tick.
  MainThreadStalls() {
    clock_.start();
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      const qint64 now = clock_.elapsed();
      const double cpu = threadCpuMs();
      if (lastTick_ >= 0) {
        longest_ = std::max(longest_, now - lastTick_ - 5);
        longestWork_ = std::max(longestWork_, cpu - lastCpu_);
      }
      lastTick_ = now;
      lastCpu_ = cpu;
    });
    tick_.start(5);
    runUntil([this] { return lastTick_ >= 0; });
  }

  void stop() { tick_.stop(); }
  // In ms.
  qint64 longest() const { return longest_; }
  double longestWork() const { return longestWork_; }

 private:
  QElapsedTimer clock_;
  QTimer tick_;
  qint64 lastTick_ = -1, longest_ = 0;
  double lastCpu_ = 0, longestWork_ = 0;
};

}  // namespace bench
