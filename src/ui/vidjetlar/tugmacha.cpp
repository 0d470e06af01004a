/*
 * Paints the switch from QAbstractButton's checked, enabled and focus state and keeps none of its
 * own; the base class toggles it, and keyPressEvent only adds Return to the keys it takes.
 */
#include "ui/vidjetlar/tugmacha.h"

#include <QPainter>

#include "ui/vidjetlar/zarvo_uslub.h"

namespace zarvo {

Tugmacha::Tugmacha(QWidget* ota) : QAbstractButton(ota) {
  setCheckable(true);
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

void Tugmacha::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = r.height() / 2;
  p.setPen(isChecked() ? Qt::NoPen : QPen(U::tugmaChet, 1));
  QColor fon = isChecked() ? U::kok : U::yumshoqFon;
  if (!isEnabled()) fon.setAlphaF(0.5);
  p.setBrush(fon);
  p.drawRoundedRect(r, radius, radius);
  const qreal d = r.height() - 4;
  // In the 38 × 22 size r runs from 0.5 to 37.5 and d is 17, so the knob starts at 18.5 when on
  // and at 2.5 when off.
  const qreal x = isChecked() ? r.right() - 2 - d : r.left() + 2;
  p.setPen(QPen(U::tugmaChet, isChecked() ? 0 : 1));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x, r.top() + 2, d, d));
  if (hasFocus()) U::fokusHalqasi(p, rect(), radius);
}

void Tugmacha::keyPressEvent(QKeyEvent* e) {
  if (!U::returnBilanBos(*this, *e)) QAbstractButton::keyPressEvent(e);
}

}  // namespace zarvo
