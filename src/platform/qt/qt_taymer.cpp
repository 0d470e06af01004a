/*
 * Wraps each scheduled job in a QTimer owned by the returned object, so destroying that object
 * cancels the job.
 */
#include "platform/qt/qt_taymer.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace zarvo {
namespace {

// deleteLater, not delete: the job that ends its own timer is running inside the QTimer's signal.
struct DeleteLater {
  void operator()(QTimer* t) const { t->deleteLater(); }
};

class QtTaymer final : public Taymer {
 public:
  QtTaymer(double soniya, bool takror, std::function<void()> ish) : timer_(new QTimer) {
    timer_->setSingleShot(!takror);
    QObject::connect(timer_.get(), &QTimer::timeout, std::move(ish));
    // Rounded up so that a short delay does not become zero: 0.0004 s gives 1 ms, 0.25 s gives
    // 250. Negative delays become 0.
    const double ms = std::clamp(std::ceil(soniya * 1000), 0.0, double(std::numeric_limits<int>::max()));
    timer_->start(std::chrono::milliseconds(static_cast<long long>(ms)));
  }
  ~QtTaymer() override {
    // The QTimer itself lives on until the event loop deletes it, so it is silenced here.
    timer_->stop();
    timer_->disconnect();
  }

 private:
  std::unique_ptr<QTimer, DeleteLater> timer_;
};

}  // namespace

Rejalashtiruvchi qtRejalashtiruvchi() {
  return [](double soniya, bool takror, std::function<void()> ish) -> std::unique_ptr<Taymer> {
    return std::make_unique<QtTaymer>(soniya, takror, std::move(ish));
  };
}

}  // namespace zarvo
