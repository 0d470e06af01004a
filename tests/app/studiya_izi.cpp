// Linked into the test application: what the studio's document list holds is written to the
// application log, "studiya roʻyxati: <rows> qator, birinchisi «<name>»" (the top row's file), each
// time it changes, so that end-to-end tests can wait for the list in the window from outside the
// process. The list is looked at five times a second; a change is logged within a fifth of a second.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "core/vumra_log.h"
#include "ui/studiya/hujjat_royxati.h"

namespace {

void royxatniKuzat() {
  // Called from inside the application object's constructor: start once it is whole.
  QTimer::singleShot(0, [] {
    auto* app = QCoreApplication::instance();
    auto* soat = new QTimer(app);
    auto oxirgi = std::make_shared<std::string>();
    QObject::connect(soat, &QTimer::timeout, app, [oxirgi] {
      for (QWidget* w : QApplication::allWidgets()) {
        auto* royxat = qobject_cast<zarvo::HujjatRoyxati*>(w);
        if (!royxat) continue;
        const auto& hujjatlar = royxat->hujjatlar();
        std::string holat = "studiya roʻyxati: " + std::to_string(hujjatlar.size()) + " qator";
        if (!hujjatlar.empty()) holat += ", birinchisi «" + hujjatlar.front().manbaNomi + "»";
        if (holat != *oxirgi) zarvo::VumraLog::write(*oxirgi = holat);
        return;
      }
    });
    soat->start(200);
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(royxatniKuzat)
