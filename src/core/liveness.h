// Liveness: tells work that may outlast its owner whether the owner still exists. The owner keeps a
// Liveness member; a callback that can run after the owner is gone (a job posted to the main queue,
// a worker's answer) captures watch() and does nothing when the watch is false.
//
// end() (or the destructor) makes every watch false at once. Reading a watch is thread-safe, but the
// answer does not keep the owner alive: act on the owner after a check only on the thread that
// destroys it (the main thread for every owner in this program).
#pragma once

#include <atomic>
#include <memory>

namespace zarvo {

class Liveness {
 public:
  class Watch {
   public:
    // A watch of nothing: always false.
    Watch() = default;
    explicit operator bool() const { return flag_ && flag_->load(std::memory_order_acquire); }

   private:
    friend class Liveness;
    explicit Watch(std::shared_ptr<const std::atomic<bool>> flag) : flag_(std::move(flag)) {}
    std::shared_ptr<const std::atomic<bool>> flag_;
  };

  Liveness() = default;
  ~Liveness() { end(); }
  Liveness(const Liveness&) = delete;
  Liveness& operator=(const Liveness&) = delete;

  // The owner is gone, or wants no more answers; final.
  void end() { flag_->store(false, std::memory_order_release); }
  Watch watch() const { return Watch(flag_); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace zarvo
