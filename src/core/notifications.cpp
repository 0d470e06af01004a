/*
 * Keeps observers as shared entries in one vector, searched by name. post() picks its targets
 * under the mutex but calls them after releasing it, so a callback may observe, post or unregister
 * without deadlock.
 */
#include "core/notifications.h"

#include <algorithm>
#include <atomic>

namespace zarvo {

struct NotificationCenter::Observation::Entry {
  std::string name;
  std::function<void()> callback;
  // Atomic because post() reads it outside mu_; it stops a target already picked when an earlier
  // callback unregisters it.
  std::atomic<bool> active{true};
};

NotificationCenter::Observation::~Observation() {
  // A move empties entry_ but leaves center_ set, so the entry_ test keeps a moved-from
  // Observation from unregistering.
  if (center_ && entry_) center_->remove(entry_);
}

NotificationCenter& NotificationCenter::shared() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::Observation NotificationCenter::observe(std::string name, std::function<void()> callback) {
  auto entry = std::make_shared<Observation::Entry>();
  entry->name = std::move(name);
  entry->callback = std::move(callback);
  std::lock_guard lock(mu_);
  entries_.push_back(entry);
  return Observation(this, entry);
}

void NotificationCenter::post(const std::string& name) {
  std::vector<std::shared_ptr<Observation::Entry>> targets;
  {
    std::lock_guard lock(mu_);
    for (const auto& e : entries_)
      if (e->name == name) targets.push_back(e);
  }
  for (const auto& e : targets)
    if (e->active) e->callback();
}

void NotificationCenter::remove(const std::shared_ptr<Observation::Entry>& entry) {
  entry->active = false;
  std::lock_guard lock(mu_);
  entries_.erase(std::remove(entries_.begin(), entries_.end(), entry), entries_.end());
}

}  // namespace zarvo
