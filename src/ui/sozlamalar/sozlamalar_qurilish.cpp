/*
 * Paints and measures the settings page's small building blocks; teng() passes its label and
 * control to nameAfter(), so a row built with it is also labelled for screen readers.
 */
#include "ui/sozlamalar/sozlamalar_qurilish.h"

#include <QLayout>
#include <QPainter>

#include "ui/vidjetlar/zarvo_uslub.h"

namespace zarvo {

RangliQuti::RangliQuti(const QColor& fon, int radius, QWidget* ota) : QWidget(ota), fon_(fon), radius_(radius) {}

void RangliQuti::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fon_);
  p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

QSize SahifaHujjati::minimumSizeHint() const {
  // The width still comes from the layout, so the content keeps its narrowest usable width;
  // without a layout it is 0.
  return {layout() ? layout()->minimumSize().width() : 0, 0};
}

void nameAfter(QWidget* boshqaruv, QLabel* yozuv) {
  boshqaruv->setAccessibleName(yozuv->text());
  yozuv->setBuddy(boshqaruv);
}

QHBoxLayout* teng(QLabel* yozuv, QWidget* boshqaruv) {
  nameAfter(boshqaruv, yozuv);
  auto* qator = new QHBoxLayout;
  qator->setSpacing(16);
  qator->addWidget(yozuv, 0, Qt::AlignVCenter);
  qator->addStretch(1);
  qator->addWidget(boshqaruv, 0, Qt::AlignVCenter);
  return qator;
}

void rangBer(QLabel* l, const QColor& rang) {
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, rang);
  l->setPalette(pal);
}

}  // namespace zarvo
