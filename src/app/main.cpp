// The zarvo executable: the Qt application with the main queue, the log and clean termination.
#include <QApplication>

#include "app/qt_main_queue.h"
#include "app/termination.h"
#include "core/vumra_log.h"
#include "build_info.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Zarvo");
  QApplication::setQuitOnLastWindowClosed(false);
  zarvo::installQtMainQueue();
  zarvo::quitOnTerminationSignals();
  zarvo::VumraLog::write(std::string("Zarvo ishga tushdi, versiya ") + zarvo::build::kVersion + " (" +
                         zarvo::build::kBuildNumber + ")");
  int rc = app.exec();
  zarvo::VumraLog::write("Zarvo yopildi");
  return rc;
}
