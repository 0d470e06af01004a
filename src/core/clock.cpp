/*
 * Reads the standard steady and system clocks as fractional seconds, through one stateless object
 * that system() hands out.
 */
#include "core/clock.h"

namespace zarvo {
namespace {

class SystemClock final : public Clock {
 public:
  double monotonic() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  double wall() const override {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
};

}  // namespace

const Clock& Clock::system() {
  // Built at the first call; the language makes that initialisation thread-safe.
  static const SystemClock clock;
  return clock;
}

}  // namespace zarvo
