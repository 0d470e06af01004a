#include "ui/vidjetlar/focus_handover.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace zarvo {

bool hasFocusWithin(const QWidget* w) {
  const QWidget* f = QApplication::focusWidget();
  return w && f && (f == w || w->isAncestorOf(f));
}

QWidget* firstTabStop(QWidget* w) {
  for (QWidget* x = w->nextInFocusChain(); x && x != w; x = x->nextInFocusChain())
    if (w->isAncestorOf(x) && (x->focusPolicy() & Qt::TabFocus) && x->isEnabled() && x->isVisibleTo(w)) return x;
  return nullptr;
}

void handOver(QWidget* leaving, QWidget* target) {
  if (!target || !hasFocusWithin(leaving)) return;
  target->setFocus(Qt::OtherFocusReason);
  scrollIntoView(target);
}

void scrollIntoView(QWidget* w) {
  // A text just set has not yet been laid out: its size is known at the next turn of the loop.
  QTimer::singleShot(0, w, [p = QPointer<QWidget>(w)] {
    if (!p) return;
    for (QWidget* x = p->parentWidget(); x; x = x->parentWidget())
      if (auto* scroll = qobject_cast<QScrollArea*>(x); scroll && scroll->widget() && scroll->widget()->isAncestorOf(p))
        scroll->ensureWidgetVisible(p, 0, 0);
  });
}

}  // namespace zarvo
