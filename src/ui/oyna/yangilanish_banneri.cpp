/*
 * Shows one message in a fixed-height strip with up to three buttons, and keeps a copy of it in
 * xabar_. korsat() fills the strip from that message; the click handlers, the close and the
 * eliding read xabar_ later, so they follow the latest message. A resize of the label elides the
 * text again, and closing stores the message's key before telling the container through onYopildi.
 */
#include "ui/oyna/yangilanish_banneri.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <algorithm>

#include "ui/vidjetlar/zarvo_uslub.h"
#include "core/defaults.h"

namespace zarvo {

YangilanishBanneri::YangilanishBanneri(Defaults& sozlamalar, QWidget* ota) : QFrame(ota), sozlamalar_(sozlamalar) {
  setFixedHeight(balandlik);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, U::bannerFon);
  setPalette(pal);

  auto* qator = new QHBoxLayout(this);
  // The bottom pixel is left free for the line that paintEvent draws.
  qator->setContentsMargins(20, 0, 14, 1);
  qator->setSpacing(0);
  yozuv_ = U::yozuv("", 13, QFont::Normal, U::bannerMatn, this);
  // The text gives way to the buttons: it is elided to whatever width is left.
  yozuv_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  yozuv_->setMinimumWidth(0);
  yozuv_->installEventFilter(this);
  ikkinchi_ = U::ikkilamchiTugma("Sayt", [this] {
    if (xabar_ && xabar_->ikkinchi && xabar_->ikkinchi->amal) xabar_->ikkinchi->amal();
  }, 26, 12, U::matn, this);
  tugma_ = U::ikkilamchiTugma("Ochish", [this] {
    if (xabar_ && xabar_->amal) xabar_->amal();
  }, 26, 12, U::matn, this);
  // A bare cross with the application's focus ring and keys.
  auto* xoch = new FonliTugma("✕", this);
  xoch->sozla(Qt::transparent, Qt::transparent, U::bannerMatn, 26, U::f(13), std::nullopt, 0);
  xoch->setFixedWidth(20);
  xoch->setToolTip("Yopish");
  xoch->setAccessibleName("Yopish");
  xoch->setCursor(Qt::PointingHandCursor);
  yopish_ = xoch;
  connect(yopish_, &QPushButton::clicked, this, [this] { yopish(); });

  // The layout owns the spacers; the pointers are kept so that korsat() can resize them.
  ikkinchiOldi_ = new QSpacerItem(12, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  tugmaOldi_ = new QSpacerItem(8, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  yopishOldi_ = new QSpacerItem(10, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  qator->addWidget(yozuv_, 1);
  qator->addItem(ikkinchiOldi_);
  qator->addWidget(ikkinchi_);
  qator->addItem(tugmaOldi_);
  qator->addWidget(tugma_);
  qator->addItem(yopishOldi_);
  qator->addWidget(yopish_);
}

void YangilanishBanneri::korsat(const BannerXabar& xabar) {
  xabar_ = xabar;
  tugma_->setVisible(xabar.tugma.has_value());
  if (xabar.tugma) tugma_->matnniAlmashtir(QString::fromStdString(*xabar.tugma));
  ikkinchi_->setVisible(xabar.ikkinchi.has_value());
  if (xabar.ikkinchi) ikkinchi_->matnniAlmashtir(QString::fromStdString(xabar.ikkinchi->nom));
  yopish_->setVisible(xabar.kalit.has_value());
  // The gaps belong to the buttons: a hidden button leaves none behind.
  ikkinchiOldi_->changeSize(xabar.ikkinchi ? 12 : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  // 8 separates two buttons and 12 separates the text from the first. With the main button alone
  // the gaps are 0, 12 and, given a key, 10; with both buttons they are 12, 8 and 10.
  tugmaOldi_->changeSize(xabar.tugma ? (xabar.ikkinchi ? 8 : 12) : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  yopishOldi_->changeSize(xabar.kalit ? 10 : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  // A changed spacer takes effect only after the layout is invalidated.
  layout()->invalidate();
  yozuv_->setToolTip(QString::fromStdString(xabar.matn));
  // A screen reader on a button hears the whole message, which the strip may cut short.
  for (QWidget* t : {static_cast<QWidget*>(ikkinchi_), static_cast<QWidget*>(tugma_), static_cast<QWidget*>(yopish_)})
    t->setAccessibleDescription(QString::fromStdString(xabar.matn));
  // The label may keep its width, in which case no resize event comes to place the new text.
  matnniJoyla();
}

void YangilanishBanneri::yopish() {
  // One key is stored, so closing a newer message replaces the older key.
  if (xabar_ && xabar_->kalit) sozlamalar_.setText(yopilganKalit, *xabar_->kalit);
  if (onYopildi) onYopildi();
}

bool YangilanishBanneri::eventFilter(QObject* o, QEvent* e) {
  // Watched, not consumed: the base result lets the event go on to the label.
  if (o == yozuv_ && e->type() == QEvent::Resize) matnniJoyla();
  return QFrame::eventFilter(o, e);
}

void YangilanishBanneri::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter p(this);
  p.fillRect(QRect(0, height() - 1, width(), 1), U::bannerChet);
}

void YangilanishBanneri::matnniJoyla() {
  // Elides from the full text, not from what the label shows, so a wider strip brings the cut
  // words back.
  const QString matn = xabar_ ? QString::fromStdString(xabar_->matn) : QString();
  yozuv_->setText(yozuv_->fontMetrics().elidedText(matn, Qt::ElideRight, std::max(0, yozuv_->width())));
}

}  // namespace zarvo
