/*
 * Supplies the dictation's one-shot timers and worker jobs, with the returned handle as what keeps
 * a timer alive between its start and its job.
 */
#include "app/qt_taymer.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <cmath>

namespace zarvo {
namespace {

struct QtTaymer {
  QTimer timer;
  std::function<void()> ish;
};

}  // namespace

Taymer qtTaymer() {
  return [](double soniya, std::function<void()> ish) -> TaymerTutqichi {
    auto t = std::make_shared<QtTaymer>();
    t->ish = std::move(ish);
    t->timer.setSingleShot(true);
    // Weak, so the closures do not keep the timer alive: once the handle is dropped, even a call
    // already queued finds nothing to run.
    std::weak_ptr<QtTaymer> w = t;
    QObject::connect(&t->timer, &QTimer::timeout, [w] {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [w] {
            if (auto t = w.lock()) {
              auto ish = t->ish;
              ish();
            }
          },
          Qt::QueuedConnection);
    });
    t->timer.start(std::chrono::milliseconds(std::llround(soniya * 1000)));
    return t;
  };
}

FonIsh qtFon() {
  return [](std::function<void()> ish) { QThreadPool::globalInstance()->start(std::move(ish)); };
}

}  // namespace zarvo
