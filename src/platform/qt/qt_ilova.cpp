#include "platform/qt/qt_ilova.h"

#include <QCoreApplication>

namespace zarvo {

// exit(), not quit(): Qt's quit first asks every window to close and gives up when one refuses,
// as the model-download window does, while quitting must end the application at once.
void ilovadanChiq() { QCoreApplication::exit(0); }

void chiqishdaBajar(std::function<void()> ish) {
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, std::move(ish));
}

}  // namespace zarvo
