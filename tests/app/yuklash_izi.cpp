// Linked into the test application: the model download window's status line writes what it shows
// to the application log, "yuklash oynasi: «<status>»" each time it is painted with a text other
// than the last one written, so that end-to-end tests can read the window's own words from outside
// the process.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <string>

#include "core/vumra_log.h"

namespace {

class YuklashIzi final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Paint || o->objectName() != QLatin1String("statusLabel")) return false;
    auto* yozuv = qobject_cast<QLabel*>(o);
    if (!yozuv) return false;
    const std::string matn = yozuv->text().toStdString();
    if (matn != oxirgi_) {
      oxirgi_ = matn;
      zarvo::VumraLog::write("yuklash oynasi: «" + matn + "»");
    }
    return false;
  }

 private:
  std::string oxirgi_;
};

void yuklashniKuzat() {
  // Called from inside the application object's constructor: filter once it is whole.
  QTimer::singleShot(0, [] {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
      app->installEventFilter(new YuklashIzi(app));
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(yuklashniKuzat)
