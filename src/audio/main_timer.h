// MainTimer: posts a job to the main queue once, a given number of seconds after it is made,
// unless it is destroyed first. Measured on a monotonic clock. Destruction never waits for the
// delay: it cancels a job not yet posted and joins the timer's thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zarvo {

class MainTimer {
 public:
  MainTimer(double seconds, std::function<void()> job);
  ~MainTimer();
  MainTimer(const MainTimer&) = delete;
  MainTimer& operator=(const MainTimer&) = delete;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool cancelled_ = false;
  std::function<void()> job_;  // destroyed here, never on the timer's thread
  std::thread thread_;
};

}  // namespace zarvo
