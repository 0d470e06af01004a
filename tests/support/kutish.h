// A pause of a test that drives the application as another process, for a time the application
// itself counts and the test must outwait (its 0.4 s filter of repeated hot-key presses). Waits that
// something happened, or for a window to show a change, go through a condition with a time-out
// (waitFor, logdaKut, oynaniKut, fokusda, tinchRasm, rasmniKut), never through this.
#pragma once

#include <chrono>
#include <thread>

namespace zarvo::test {

inline void kut(double soniya) { std::this_thread::sleep_for(std::chrono::duration<double>(soniya)); }

}  // namespace zarvo::test
