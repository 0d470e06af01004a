/*
 * Ties quitting and quit-time jobs to the Qt application object, which must exist before
 * chiqishdaBajar connects.
 */
#include "update/qt_ilova.h"

#include <QCoreApplication>

namespace zarvo {

void ilovadanChiq() { QCoreApplication::quit(); }

void chiqishdaBajar(std::function<void()> ish) {
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, std::move(ish));
}

}  // namespace zarvo
