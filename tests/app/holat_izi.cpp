#include "holat_izi.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>

#include "core/vumra_log.h"

namespace zarvo::test {

void holatniKuzat(std::function<std::optional<std::string>()> holat) {
  // Called from inside the application object's constructor: start once it is whole.
  QTimer::singleShot(0, [holat = std::move(holat)] {
    auto* app = QCoreApplication::instance();
    auto* soat = new QTimer(app);
    auto oxirgi = std::make_shared<std::string>();
    QObject::connect(soat, &QTimer::timeout, app, [holat, oxirgi] {
      const std::optional<std::string> h = holat();
      if (h && *h != *oxirgi) VumraLog::write(*oxirgi = *h);
    });
    soat->start(200);
  });
}

}  // namespace zarvo::test
