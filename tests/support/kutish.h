// A pause of a test that drives the application as another process, for steps no log line or window
// reports (a repaint after a key, a menu's animation). Waits that something happened go through a
// condition with a time-out (waitFor, logdaKut, oynaniKut), never through this.
#pragma once

#include <chrono>
#include <thread>

namespace zarvo::test {

inline void kut(double soniya) { std::this_thread::sleep_for(std::chrono::duration<double>(soniya)); }

}  // namespace zarvo::test
