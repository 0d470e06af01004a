// Timers of the update controller: a one-shot or repeating job on the main loop that ends when its
// Taymer is destroyed. The application uses the Qt event loop's timers (update/qt_ilova.h); tests
// pass their own scheduler and fire jobs as their clock moves. Main thread only.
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
