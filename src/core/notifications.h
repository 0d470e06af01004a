// NotificationCenter: named notifications without payload between subsystems that do not know
// each other ("studiyaIshTugadi", "llmSozlamaSaqlandi", "oynalarYopildi").
//
// post() calls every observer of the name synchronously on the posting thread, in the order they
// were added. An observer stays registered while its Observation lives; it may be destroyed from
// inside a callback. Thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zarvo {

class NotificationCenter {
 public:
  class Observation {
   public:
    Observation() = default;
    Observation(Observation&&) noexcept = default;
    Observation& operator=(Observation&&) noexcept = default;
    ~Observation();

   private:
    friend class NotificationCenter;
    struct Entry;
    Observation(NotificationCenter* center, std::shared_ptr<Entry> entry)
        : center_(center), entry_(std::move(entry)) {}
    NotificationCenter* center_ = nullptr;
    std::shared_ptr<Entry> entry_;
  };

  static NotificationCenter& shared();

  [[nodiscard]] Observation observe(std::string name, std::function<void()> callback);
  void post(const std::string& name);

 private:
  void remove(const std::shared_ptr<Observation::Entry>& entry);

  std::mutex mu_;
  std::vector<std::shared_ptr<Observation::Entry>> entries_;
};

// Names shared across subsystems.
inline constexpr const char* llmSozlamaSaqlandi = "llmSozlamaSaqlandi";
// The settings store's write failure started, changed its words or ended (Defaults::writeFailure).
inline constexpr const char* sozlamalarYozilishi = "sozlamalarYozilishi";
// No window of the application is shown any more (posted on the main thread).
inline constexpr const char* oynalarYopildi = "oynalarYopildi";

}  // namespace zarvo
