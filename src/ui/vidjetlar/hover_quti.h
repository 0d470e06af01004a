// HoverQuti: a plain box that shows hoverFon while the pointer is inside it and calls onBos when
// clicked. The dictation history rows are such boxes; the studio's document list paints its rows
// with the same look (ui/studiya/hujjat_royxati.h).
//
// The box paints only what its owner gives it: a background (fon), a corner radius and a border.
// Entering sets the background to hoverFon; leaving sets it to the clear colour, not back to the
// owner's resting background, so a resting background lasts only until the first hover.
//
// With onBos set the box is a button: a left press calls it at once (the press goes no further),
// Tab reaches it and Space/Enter call it, and assistive technology sees a button named by the first
// non-empty label among its descendants (depth first, in child order) whose press calls onBos.
// Without onBos presses go to the parent as for any widget and the box is not a button.
// Main thread only.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

namespace zarvo {

class HoverQuti : public QWidget {
  Q_OBJECT

 public:
  explicit HoverQuti(QWidget* ota = nullptr);

  const QColor& hoverFon() const { return hoverFon_; }
  void setHoverFon(const QColor& rang) { hoverFon_ = rang; }

  const std::function<void()>& onBos() const { return onBos_; }
  void setOnBos(std::function<void()> amal);

  // The look the owner gives: background now, corner radius, border (width 0: none).
  const QColor& fon() const { return fon_; }
  void setFon(const QColor& rang);
  void setRadius(int radius);
  void setChet(const QColor& rang, int qalinlik = 1);

  // The first non-empty label text among the descendants; empty when there is none.
  QString yozuvi() const;

  // Calls onBos when set; false when it is unset.
  bool bos();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  QColor hoverFon_ = Qt::transparent;
  std::function<void()> onBos_;
  QColor fon_ = Qt::transparent;
  int radius_ = 0;
  QColor chet_ = Qt::transparent;
  int chetQalinlik_ = 0;
};

}  // namespace zarvo
