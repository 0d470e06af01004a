/*
 * Shows the latest message handed to korsat() as one line of text with up to three buttons.
 * korsat() keeps a copy in xabar_, and the button handlers, connected once in the constructor,
 * read that copy at click time, so a new message changes what they do without reconnecting. The
 * text is cut to the label's width when a message is shown and again on resize.
 */
#include "ui/yangilanish_banneri.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "app/zarvo_uslub.h"

namespace zarvo {

YangilanishBanneri::YangilanishBanneri(QWidget* ota) : QFrame(ota) {
  setFixedHeight(balandlik);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, U::bannerFon);
  setPalette(pal);
  setStyleSheet(QString("YangilanishBanneri { border-bottom: 1px solid %1; }").arg(U::bannerChet.name()));

  qator_ = new QHBoxLayout(this);
  qator_->setContentsMargins(20, 0, 14, 0);
  qator_->setSpacing(8);
  yozuv_ = U::yozuv("", 13, QFont::Medium, U::bannerMatn, this);
  // The Ignored policy keeps the text's own width out of the layout, so a long message cannot
  // force the window wider; the stretch of 1 gives the label what the buttons leave.
  yozuv_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  qator_->addWidget(yozuv_, 1);
  qator_->addSpacing(4);
  tugma_ = U::ikkilamchiTugma("", [this] {
    if (xabar_.amal) xabar_.amal();
  }, 26, 12, U::matn, this);
  ikkinchi_ = U::ikkilamchiTugma("", [this] {
    if (xabar_.ikkinchi && xabar_.ikkinchi->amal) xabar_.ikkinchi->amal();
  }, 26, 12, U::matn, this);
  qator_->addWidget(ikkinchi_);
  qator_->addWidget(tugma_);
  yopish_ = new QToolButton(this);
  yopish_->setText("✕");
  yopish_->setAutoRaise(true);
  yopish_->setFixedWidth(20);
  yopish_->setToolTip("Yopish");
  qator_->addWidget(yopish_);
  connect(yopish_, &QToolButton::clicked, this, [this] {
    hide();
    if (xabar_.kalit && onYopildi) onYopildi(*xabar_.kalit);
  });
}

void YangilanishBanneri::korsat(const BannerXabar& xabar) {
  xabar_ = xabar;
  tugma_->setVisible(xabar.tugma.has_value());
  if (xabar.tugma) tugma_->matnniAlmashtir(QString::fromStdString(*xabar.tugma));
  ikkinchi_->setVisible(xabar.ikkinchi.has_value());
  if (xabar.ikkinchi) ikkinchi_->matnniAlmashtir(QString::fromStdString(xabar.ikkinchi->nom));
  yopish_->setVisible(xabar.kalit.has_value());
  yozuv_->setToolTip(QString::fromStdString(xabar.matn));
  matnniJoyla();
  show();
}

void YangilanishBanneri::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  matnniJoyla();
}

void YangilanishBanneri::matnniJoyla() {
  const QString matn = QString::fromStdString(xabar_.matn);
  // Cuts from the full text in xabar_, not from the label's shortened one, so widening the window
  // brings words back.
  yozuv_->setText(yozuv_->fontMetrics().elidedText(matn, Qt::ElideRight, std::max(0, yozuv_->width())));
}

}  // namespace zarvo
