#include "ui/vidjetlar/menu_key.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace zarvo {
namespace {

class ShiftF10Filter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_F10 || (k->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier) return false;
    // The key reaches the window first and then the control that has the keyboard: it is taken at
    // the control, once.
    auto* w = qobject_cast<QWidget*>(obj);
    QWindow* oyna = w ? w->window()->windowHandle() : nullptr;
    if (!oyna) return false;
    if (!k->isAutoRepeat()) {
      // What the X platform sends for the Menu key: the window hands it to the control with the
      // keyboard, at its text cursor or its middle.
      QContextMenuEvent menyu(QContextMenuEvent::Keyboard, QPoint(), QPoint());
      QCoreApplication::sendEvent(oyna, &menyu);
    }
    return true;
  }
};

}  // namespace

void openContextMenusWithShiftF10() {
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new ShiftF10Filter(app));
}

}  // namespace zarvo
