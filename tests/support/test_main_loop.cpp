/*
 * Jobs posted from other threads queue under a mutex and run, oldest first, on whichever thread
 * calls runUntil, runFor or drain. Each is taken out under the lock but run after its release, so
 * a job can post more without deadlock.
 */
#include "support/test_main_loop.h"

#include <chrono>

#include "core/main_queue.h"

namespace zarvo::test {

TestMainLoop::TestMainLoop() {
  installMainPoster([this](std::function<void()> job) {
    {
      std::lock_guard lock(mu_);
      jobs_.push_back(std::move(job));
    }
    cv_.notify_all();
  });
}

TestMainLoop::~TestMainLoop() { installMainPoster(nullptr); }

bool TestMainLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  for (;;) {
    if (done()) return true;
    std::function<void()> job;
    {
      std::unique_lock lock(mu_);
      // Short waits so that conditions set by other threads without a post are seen too.
      cv_.wait_for(lock, std::chrono::milliseconds(5), [this] { return !jobs_.empty(); });
      if (!jobs_.empty()) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
    }
    if (job) job();
    // The deadline is looked at only between jobs, so a long job can overrun it; done() then gets
    // a last chance.
    if (std::chrono::steady_clock::now() > deadline) return done();
  }
}

void TestMainLoop::runFor(double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The extra second lets the condition end the wait, not the time-out: runFor(2) allows 3.
  runUntil([&] { return std::chrono::steady_clock::now() >= until; }, seconds + 1);
}

void TestMainLoop::drain() {
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(mu_);
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace zarvo::test
