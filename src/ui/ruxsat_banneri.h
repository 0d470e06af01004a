// RuxsatBanneri: the yellow strip above the recording card that says the microphone or typing
// is not available, with a "Ruxsat berish" button that calls onRuxsat. A painted warning sign, the
// text in at most two lines and the button; at least 68 px high. Main thread only.
#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>

namespace zarvo {

class FonliTugma;

class RuxsatBanneri final : public QWidget {
 public:
  explicit RuxsatBanneri(QWidget* ota = nullptr);

  std::function<void()> onRuxsat;

  QLabel* matn() const { return matn_; }
  FonliTugma* tugma() const { return tugma_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QLabel* matn_;
  FonliTugma* tugma_;
};

}  // namespace zarvo
