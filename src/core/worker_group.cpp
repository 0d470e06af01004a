#include "core/worker_group.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/vumra_log.h"

namespace zarvo {

// Shared with the work in flight: the last work may still be leaving run()'s wrapper when join()
// returns and the group is destroyed.
struct WorkerGroup::State {
  std::mutex mu;
  std::condition_variable idle;
  bool stopped = false;
  std::uint64_t nextId = 0;
  std::map<std::uint64_t, std::function<void()>> running;  // accepted, not yet returned
};

WorkerGroup::WorkerGroup(FonIsh fon) : fon_(std::move(fon)), state_(std::make_shared<State>()) {}

WorkerGroup::~WorkerGroup() {
  stop();
  join();
}

bool WorkerGroup::run(std::function<void()> work, std::function<void()> stopHook) {
  std::uint64_t id;
  {
    std::lock_guard lock(state_->mu);
    if (state_->stopped) return false;
    id = state_->nextId++;
    state_->running.emplace(id, std::move(stopHook));
  }
  fon_([state = state_, id, work = std::move(work)]() mutable {
    // Escaping this thread, an exception would end the process and leave join() waiting.
    try {
      work();
    } catch (const std::exception& e) {
      VumraLog::write(std::string("ish istisno bilan toʻxtadi: ") + e.what());
    } catch (...) {
      VumraLog::write("ish nomaʼlum istisno bilan toʻxtadi");
    }
    // What the work captured goes before join() can return: it may refer to what the joiner frees next.
    work = nullptr;
    std::lock_guard lock(state->mu);
    state->running.erase(id);
    if (state->running.empty()) state->idle.notify_all();
  });
  return true;
}

void WorkerGroup::stop() {
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(state_->mu);
    state_->stopped = true;
    for (const auto& [id, hook] : state_->running)
      if (hook) hooks.push_back(hook);
  }
  for (const auto& hook : hooks) hook();
}

void WorkerGroup::join() {
  std::unique_lock lock(state_->mu);
  state_->idle.wait(lock, [this] { return state_->running.empty(); });
}

}  // namespace zarvo
