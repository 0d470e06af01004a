/*
 * Waits on a thread of its own for a deadline or a cancellation, whichever comes first, and hands
 * the job to postToMain only in the first case.
 */
#include "audio/main_timer.h"

#include <chrono>

#include "core/main_queue.h"

namespace zarvo {

MainTimer::MainTimer(double seconds, std::function<void()> job) : job_(std::move(job)) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  thread_ = std::thread([this, until] {
    std::unique_lock lock(mu_);
    if (cv_.wait_until(lock, until, [this] { return cancelled_; })) return;
    auto job = std::move(job_);
    // Unlocked first, so that posting never happens while holding the mutex the destructor needs.
    lock.unlock();
    postToMain(std::move(job));
  });
}

MainTimer::~MainTimer() {
  {
    std::lock_guard lock(mu_);
    cancelled_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

}  // namespace zarvo
