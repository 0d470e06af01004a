// SerialQueue: one worker thread running submitted jobs one at a time, in submission order.
//
// async() never blocks and may be called from any thread, the worker included. The destructor
// runs every job already submitted, then joins the worker; jobs submitted by a job during
// destruction still run. A job that throws is logged nowhere and ends only itself. A job, with what
// it captured, is destroyed on the worker once it has run (or thrown), before the next job starts:
// handing a large object to an empty job frees it on the worker.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zarvo {

class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& label() const { return label_; }

  // Appends a job.
  void async(std::function<void()> job);

  // Runs job on the worker and waits for it. Must not be called from the worker itself.
  void sync(const std::function<void()>& job);

 private:
  void run();

  const std::string label_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace zarvo
