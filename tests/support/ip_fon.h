// A FonIsh for tests: every job on a thread of its own; tugashiniKut() and the destructor join them.
// Declare it before what the jobs use, so it goes after them.
#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "core/fon_ish.h"

namespace zarvo::test {

class IpFon {
 public:
  IpFon() = default;
  ~IpFon() { tugashiniKut(); }
  IpFon(const IpFon&) = delete;
  IpFon& operator=(const IpFon&) = delete;

  // Waits until every job started so far has ended (what they posted to the main queue waits there).
  void tugashiniKut() {
    std::vector<std::thread> ipler;
    {
      std::lock_guard lock(mu_);
      ipler.swap(ipler_);
    }
    for (auto& ip : ipler) ip.join();
  }

  FonIsh fon() {
    return [this](std::function<void()> ish) {
      std::lock_guard lock(mu_);
      ipler_.emplace_back(std::move(ish));
    };
  }

 private:
  std::mutex mu_;
  std::vector<std::thread> ipler_;
};

}  // namespace zarvo::test
