// Linked into the test application: every move of the keyboard focus writes
// "fokus: <class> «<name>»" to the application log (the name is the one assistive technology reads,
// else the object name; for a list, that of its current item, which is what it reads there), so
// that end-to-end tests can follow Tab from outside the process.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <string>

#include "core/vumra_log.h"

namespace {

void fokusniYoz(QWidget*, QWidget* yangi) {
  if (!yangi) return;
  QString nom;
  if (auto* v = qobject_cast<QAbstractItemView*>(yangi); v && v->currentIndex().isValid())
    nom = v->currentIndex().data(Qt::AccessibleTextRole).toString();
  if (nom.isEmpty()) {
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(yangi)) nom = a->text(QAccessible::Name);
  }
  if (nom.isEmpty()) nom = yangi->objectName();
  zarvo::VumraLog::write(std::string("fokus: ") + yangi->metaObject()->className() + " «" + nom.toStdString() + "»");
}

void fokusniKuzat() {
  // Called from inside the application object's constructor: connect once it is whole.
  QTimer::singleShot(0, [] {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
      QObject::connect(app, &QApplication::focusChanged, app, &fokusniYoz);
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(fokusniKuzat)
