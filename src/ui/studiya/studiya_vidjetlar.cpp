/*
 * Turns drags and presses into callbacks that the owner sets, and paints the matching visuals. A
 * drag is judged once, on entry: the flag set there decides whether later moves are accepted and
 * whether the tint is painted, and leaving or dropping clears it. The drop takes the path afresh
 * from its own event before reporting it.
 */
#include "ui/studiya/studiya_vidjetlar.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace zarvo {

DropView::DropView(QWidget* ota) : QWidget(ota) { setAcceptDrops(true); }

std::optional<std::filesystem::path> DropView::birinchiURL(const QMimeData* data) {
  if (!data || !data->hasUrls()) return std::nullopt;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return std::filesystem::path(url.toLocalFile().toStdString());
  return std::nullopt;
}

void DropView::faol(bool qiymat) {
  faolmi_ = qiymat;
  update();
}

void DropView::dragEnterEvent(QDragEnterEvent* e) {
  if (!birinchiURL(e->mimeData())) {
    e->ignore();
    return;
  }
  faol(true);
  e->setDropAction(Qt::CopyAction);
  e->accept();
}

// Relies on the verdict of dragEnterEvent, so the URL list is not parsed again on each mouse move.
void DropView::dragMoveEvent(QDragMoveEvent* e) {
  if (!faolmi_) {
    e->ignore();
    return;
  }
  e->setDropAction(Qt::CopyAction);
  e->accept();
}

void DropView::dragLeaveEvent(QDragLeaveEvent*) { faol(false); }

void DropView::dropEvent(QDropEvent* e) {
  // Qt sends no leave event after a drop, so the tint would stay on without this.
  faol(false);
  auto fayl = birinchiURL(e->mimeData());
  if (!fayl) {
    e->ignore();
    return;
  }
  e->setDropAction(Qt::CopyAction);
  e->accept();
  // Called last, once the event is answered and the tint is cleared, since the handler may run for
  // long.
  if (onDrop) onDrop(*fayl);
}

void DropView::paintEvent(QPaintEvent*) {
  if (!faolmi_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor tus = U::kok;
  tus.setAlphaF(0.08f);
  p.fillRect(rect(), tus);
  // A 3 px stroke centred on the rectangle inset by 8.
  p.setPen(QPen(U::kok, 3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(8, 8, -8, -8), 12, 12);
}

TashlashZonasi::TashlashZonasi(QWidget* ota) : PunktirQuti(U::maydonFon, 14, U::punktir, ota) {
  auto* ustun = new QVBoxLayout(this);
  ustun->setContentsMargins(0, 0, 0, 0);
  ustun->setSpacing(16);
  ustun->addStretch(1);
  ustun->addWidget(new HujjatIkonkasi(this), 0, Qt::AlignHCenter);
  ustun->addWidget(U::yozuv("Ovozli faylni shu yerga tashlang", 20, QFont::DemiBold, U::matn, this), 0,
                   Qt::AlignHCenter);
  ustun->addWidget(U::asosiyTugma("Fayl tanlash", [this] { bosildi(); }, 46, 16, this), 0, Qt::AlignHCenter);
  ustun->addStretch(1);
}

void TashlashZonasi::bosildi() {
  if (onBos) onBos();
}

// Presses on the icon reach this too, as a plain QWidget ignores them and Qt passes them to the
// parent.
void TashlashZonasi::mousePressEvent(QMouseEvent* e) {
  e->accept();
  bosildi();
}

HujjatIkonkasi::HujjatIkonkasi(QWidget* ota) : QWidget(ota) { setFixedSize(46, 58); }

void HujjatIkonkasi::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(U::matn4, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
  p.setPen(Qt::NoPen);
  p.setBrush(U::rang(0xC4C4CA));
  qreal y = 18;
  for (qreal ulush : {1.0, 1.0, 0.6}) {
    // At the fixed width of 46 the lines are 26, 26 and 15.6 wide, at y 18, 27 and 36.
    p.drawRoundedRect(QRectF(10, y, width() * ulush * 26 / 46, 2), 1, 1);
    y += 2 + 7;
  }
}

}  // namespace zarvo
