// Clocks: a monotonic one for intervals (debounce, idle, time-outs) and the wall clock for dates
// that are stored. Code that depends on time takes a Clock&; tests pass a ManualClock.
// Both are safe to read from any thread.
#pragma once

#include <atomic>
#include <chrono>

namespace zarvo {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds from an arbitrary start; never goes back.
  virtual double monotonic() const = 0;
  // Wall-clock seconds since 1 January 1970 UTC, with fractions.
  virtual double wall() const = 0;

  // The real clocks.
  static const Clock& system();
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double wall = 1'700'000'000.0, double monotonic = 1000.0)
      : wall_(wall), monotonic_(monotonic) {}
  double monotonic() const override { return monotonic_.load(); }
  double wall() const override { return wall_.load(); }
  // Moves both clocks forward by seconds.
  void advance(double seconds) {
    wall_ = wall_.load() + seconds;
    monotonic_ = monotonic_.load() + seconds;
  }
  // Sets the wall clock alone, as when the user changes the date.
  void setWall(double wall) { wall_ = wall; }

 private:
  std::atomic<double> wall_;
  std::atomic<double> monotonic_;
};

}  // namespace zarvo
