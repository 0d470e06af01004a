// Workers: a FonIsh for tests that runs each job on a thread of its own, as the application's pools
// do, and joins every thread when it is destroyed. Declare it before the objects that hand it jobs,
// so that they are gone (and have stopped their jobs) by the time it joins.
#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/fon_ish.h"

namespace zarvo::test {

class Workers {
 public:
  Workers() = default;
  ~Workers() {
    for (auto& t : threads_) t.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  FonIsh fon() {
    return [this](std::function<void()> job) {
      std::lock_guard l(mu_);
      threads_.emplace_back(std::move(job));
    };
  }

 private:
  std::mutex mu_;
  std::vector<std::thread> threads_;
};

}  // namespace zarvo::test
