#include "platform/qt/qt_ilova.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <utility>

namespace zarvo {

// exit(), not quit(): Qt's quit first asks every window to close and gives up when one refuses,
// as the model-download window does, while quitting must end the application at once.
void ilovadanChiq() { QCoreApplication::exit(0); }

namespace {

QtMessageHandler oldingiIshlovchi = nullptr;
std::function<void()> qtUzilishi;

void qtXabari(QtMsgType tur, const QMessageLogContext& joy, const QString& matn) {
  if (oldingiIshlovchi) oldingiIshlovchi(tur, joy, matn);
  if (tur != QtWarningMsg || !matn.startsWith(QLatin1String("The X11 connection broke"))) return;
  if (auto uzildi = std::exchange(qtUzilishi, nullptr)) uzildi();
}

}  // namespace

void qtXUlanishiUzilganda(std::function<void()> uzildi) {
  qtUzilishi = std::move(uzildi);
  oldingiIshlovchi = qInstallMessageHandler(qtXabari);
}

void chiqishdaBajar(std::function<void()> ish) {
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, std::move(ish));
}

}  // namespace zarvo
