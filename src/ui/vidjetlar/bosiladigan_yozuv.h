// BosiladiganYozuv: a label that acts as a button (mouse, Tab + Space/Enter, and assistive
// technology, which sees a button named by its accessible name, else the text); used as a link.
// kHalqaJoyi px on either side of the text keep the focus ring off the letters; added to a layout
// through joyi(), the layout places the text and that room lies outside its box. onBos is optional
// and set by the owner.
// Main thread only.
#pragma once

#include <QLabel>
#include <functional>

#include "ui/vidjetlar/zarvo_uslub.h"

class QLayoutItem;

namespace zarvo {

class BosiladiganYozuv : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kHalqaJoyi = 4;

  BosiladiganYozuv(const QString& matn, const QColor& rang, int olcham, QFont::Weight vazn, QWidget* ota = nullptr);

  std::function<void()> onBos;

  // Calls onBos when set; a press without it still counts as handled.
  void bos();

  // The layout item that places the link by its text; owned by the layout it is added to.
  QLayoutItem* joyi(Qt::Alignment tekis = {});

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace zarvo
