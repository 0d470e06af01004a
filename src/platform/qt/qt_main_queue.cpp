/*
 * Hands jobs for the main queue to Qt's event loop as queued calls on the application object, in
 * posting order.
 */
#include "platform/qt/qt_main_queue.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "core/main_queue.h"

namespace zarvo {

void installQtMainQueue() {
  installMainPoster([](std::function<void()> job) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
  });
}

}  // namespace zarvo
