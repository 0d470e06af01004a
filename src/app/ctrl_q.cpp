/*
 * Installs one filter object on the application that turns a Ctrl+Q key press into a call of chiq
 * and lets other events pass.
 */
#include "app/ctrl_q.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace zarvo {
namespace {

class CtrlQFiltri final : public QObject {
 public:
  CtrlQFiltri(std::function<void()> chiq, QObject* ota) : QObject(ota), chiq_(std::move(chiq)) {}

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return QObject::eventFilter(obj, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // The keypad flag is masked out, while an added Shift or Alt makes the comparison fail.
    if (k->key() != Qt::Key_Q || (k->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) return false;
    // Repeats from a held key are swallowed without calling chiq again.
    if (!k->isAutoRepeat()) chiq_();
    return true;
  }

 private:
  std::function<void()> chiq_;
};

}  // namespace

void ctrlQBilanChiq(std::function<void()> chiq) {
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new CtrlQFiltri(std::move(chiq), app));
}

}  // namespace zarvo
