#include "update/qt_ilova.h"

#include <QCoreApplication>
#include <QTimer>

namespace zarvo {

namespace {

// The QTimer is released with deleteLater, so a job may end its own timer while it runs.
class QtTaymer final : public Taymer {
 public:
  QtTaymer(double soniya, bool takror, std::function<void()> ish) : timer_(new QTimer) {
    timer_->setSingleShot(!takror);
    QObject::connect(timer_, &QTimer::timeout, std::move(ish));
    timer_->start(static_cast<int>(soniya * 1000));
  }
  ~QtTaymer() override {
    timer_->stop();
    timer_->disconnect();
    timer_->deleteLater();
  }

 private:
  QTimer* timer_;
};

}  // namespace

Rejalashtiruvchi qtRejalashtiruvchi() {
  return [](double soniya, bool takror, std::function<void()> ish) -> std::unique_ptr<Taymer> {
    return std::make_unique<QtTaymer>(soniya, takror, std::move(ish));
  };
}

void ilovadanChiq() { QCoreApplication::quit(); }

void chiqishdaBajar(std::function<void()> ish) {
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, std::move(ish));
}

}  // namespace zarvo
