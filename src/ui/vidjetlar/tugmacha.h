// Tugmacha: an on/off switch: a 38 × 22 rounded track, blue when on and grey when off, with a white
// knob at the "on" or "off" end. A click toggles it and emits clicked(bool) as a checkable button
// does; setChecked() alone changes the look without clicked(). Tab reaches it, a click does not
// (no focus ring is left behind); focused, it shows the ring and Space or Return toggles it.
// Main thread only.
#pragma once

#include <QAbstractButton>

namespace zarvo {

class Tugmacha final : public QAbstractButton {
 public:
  explicit Tugmacha(QWidget* ota = nullptr);

  QSize sizeHint() const override { return {38, 22}; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace zarvo
