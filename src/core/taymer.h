// Timers on the main loop: a one-shot or repeating job that ends when its Taymer is destroyed.
// Code that needs timers takes a Rejalashtiruvchi; the application passes the event loop's
// (platform/qt_taymer.h), tests pass their own and fire jobs as their clock moves. Main thread only.
#pragma once

#include <functional>
#include <memory>

namespace zarvo {

class Taymer {
 public:
  virtual ~Taymer() = default;
};

// Runs ish after soniya seconds, again every soniya seconds when takror, until the result is
// destroyed.
using Rejalashtiruvchi =
    std::function<std::unique_ptr<Taymer>(double soniya, bool takror, std::function<void()> ish)>;

}  // namespace zarvo
