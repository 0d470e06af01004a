// Tarjimon: the one translator of the process. For now only whether a translation runs, which the
// update controller reads before it installs an update on its own.
#pragma once

#include <atomic>

namespace zarvo {

class Tarjimon {
 public:
  // Created on first use, kept for the whole process.
  static Tarjimon& shared();

  // True while a translation runs. Safe to read from any thread.
  bool band() const { return band_.load(); }

 private:
  Tarjimon() = default;
  std::atomic<bool> band_{false};
};

}  // namespace zarvo
