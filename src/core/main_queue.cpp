/*
 * Jobs go straight to the installed poster, or wait in a vector until there is one. One mutex
 * guards both, in a static local that is built on first use, so posting works even during static
 * initialisation.
 */
#include "core/main_queue.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace zarvo {
namespace {

struct MainQueueState {
  std::mutex mu;
  MainPoster poster;
  std::vector<std::function<void()>> early;
  std::atomic<std::thread::id> mainThread{};
};

MainQueueState& state() {
  static MainQueueState s;
  return s;
}

}  // namespace

void installMainPoster(MainPoster poster) {
  auto& s = state();
  std::lock_guard lock(s.mu);
  s.poster = std::move(poster);
  s.mainThread = std::this_thread::get_id();
  if (!s.poster) return;
  // Handed over under the lock so that a concurrent post cannot overtake the early jobs.
  for (auto& job : s.early) s.poster(std::move(job));
  s.early.clear();
}

void postToMain(std::function<void()> job) {
  auto& s = state();
  MainPoster poster;
  {
    std::lock_guard lock(s.mu);
    if (!s.poster) {
      s.early.push_back(std::move(job));
      return;
    }
    poster = s.poster;
  }
  // Called on a copy with the lock released, so a poster may post again from inside.
  poster(std::move(job));
}

bool isMainThread() { return state().mainThread.load() == std::this_thread::get_id(); }

}  // namespace zarvo
