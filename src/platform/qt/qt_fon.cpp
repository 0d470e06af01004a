#include "platform/qt/qt_fon.h"

#include <QThreadPool>

namespace zarvo {

FonIsh qtFon() {
  return [](std::function<void()> ish) { QThreadPool::globalInstance()->start(std::move(ish)); };
}

QtLongJobPool::QtLongJobPool() : pool_(std::make_unique<QThreadPool>()) {
  // Few of them ever run at once (one file job, an action or two); none should wait for another.
  pool_->setMaxThreadCount(8);
}

QtLongJobPool::~QtLongJobPool() { pool_->waitForDone(); }

FonIsh QtLongJobPool::fon() {
  return [pool = pool_.get()](std::function<void()> ish) { pool->start(std::move(ish)); };
}

}  // namespace zarvo
