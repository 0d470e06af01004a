// A main queue for tests: the test's own thread is the main thread, and runUntil() drains posted
// jobs until a condition holds or the time-out passes. One per test; installs itself on creation
// and uninstalls on destruction.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace zarvo::test {

class TestMainLoop {
 public:
  TestMainLoop();
  ~TestMainLoop();
  TestMainLoop(const TestMainLoop&) = delete;
  TestMainLoop& operator=(const TestMainLoop&) = delete;

  // Runs posted jobs until done() is true (checked after each job and on wake-ups).
  // Returns done()'s last value: false means the time-out passed first.
  bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 10.0);

  // Runs posted jobs for the given time.
  void runFor(double seconds);

  // Runs posted jobs, and those they post, until none is left.
  void drain();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
};

}  // namespace zarvo::test
