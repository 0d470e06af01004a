// Dictations timed from the second press for the Wayland benches (bench/mutter.cpp,
// bench/native_insert.cpp): each round presses the hot key as a desktop's shortcut runs it
// ("zarvo --toggle"), waits for the recording, presses again and measures until the window's text
// has grown by the dictated text. The running application's log is read through tests/support.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/x11_test_clients.h"
#include "support/log_oku.h"

namespace bench {

inline std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

inline bool toggle() { return std::system((std::string(ZARVO_SINOV_ILOVASI) + " --toggle").c_str()) == 0; }

// n dictations of `length` bytes into whichever window has the keyboard, whose text() is read:
// ms from the second press to the text; empty when a step did not happen.
inline std::vector<double> dictations(int n, std::size_t length, const std::function<std::string()>& text) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> out;
  for (int i = 0; i < n; ++i) {
    const std::size_t starts = count(zarvo::test::logMatni(), "record start: ok");
    if (!toggle() || !zarvo::test::waitFor([&] { return count(zarvo::test::logMatni(), "record start: ok") > starts; }, 10))
      return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const std::size_t before = text().size();
    const auto t0 = Clock::now();
    if (!toggle() || !zarvo::test::waitFor([&] { return text().size() >= before + length; }, 10)) return {};
    out.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    // A paste's clipboard comes back before the next round.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
  return out;
}

}  // namespace bench
