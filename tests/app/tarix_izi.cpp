// Linked into the test application: what the dictation section's history list shows is written to
// the application log, "tarix: <rows> qator, birinchisi «<text>»" (the first row's text) each time
// it changes, so that end-to-end tests can check the list in the window from outside the process.
// The list is read five times a second; a change is logged within a fifth of a second.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "core/vumra_log.h"
#include "ui/diktovka/diktovka_vc.h"

namespace {

void tarixniKuzat() {
  // Called from inside the application object's constructor: start once it is whole.
  QTimer::singleShot(0, [] {
    auto* app = QCoreApplication::instance();
    auto* soat = new QTimer(app);
    auto oxirgi = std::make_shared<std::string>();
    QObject::connect(soat, &QTimer::timeout, app, [oxirgi] {
      for (QWidget* w : QApplication::allWidgets()) {
        auto* vc = dynamic_cast<zarvo::DiktovkaVC*>(w);
        if (!vc) continue;
        const auto& yozuvlar = vc->yozuvlar();
        if (vc->qatorlar().size() != yozuvlar.size()) return;
        std::string holat = "tarix: " + std::to_string(yozuvlar.size()) + " qator";
        if (!yozuvlar.empty()) holat += ", birinchisi «" + yozuvlar.front().matn + "»";
        if (holat != *oxirgi) zarvo::VumraLog::write(*oxirgi = holat);
        return;
      }
    });
    soat->start(200);
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(tarixniKuzat)
