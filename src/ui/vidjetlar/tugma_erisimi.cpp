#include "ui/vidjetlar/tugma_erisimi.h"

namespace zarvo {

TugmaErisimi::TugmaErisimi(QWidget* w, Xatti xatti) : QAccessibleWidget(w), xatti_(std::move(xatti)) {}

QAccessible::Role TugmaErisimi::role() const {
  return tugma() ? QAccessible::Button : QAccessibleWidget::role();
}

QString TugmaErisimi::text(QAccessible::Text t) const {
  if (t == QAccessible::Name) return xatti_.nomi();
  return QAccessibleWidget::text(t);
}

QStringList TugmaErisimi::actionNames() const {
  // A widget that is always a button offers only the press; one that is a button at times keeps
  // its own actions beside it.
  if (!xatti_.tugmami) return {pressAction()};
  QStringList nomlar = QAccessibleWidget::actionNames();
  if (tugma()) nomlar.prepend(pressAction());
  return nomlar;
}

void TugmaErisimi::doAction(const QString& nom) {
  if (nom == pressAction()) {
    if (tugma()) xatti_.bos();
    return;
  }
  if (xatti_.tugmami) QAccessibleWidget::doAction(nom);
}

}  // namespace zarvo
