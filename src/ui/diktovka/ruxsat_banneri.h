// RuxsatBanneri: the yellow strip above the recording card that says the microphone or typing
// is not available, and why, with a button that calls onRuxsat. An X11 desktop grants no
// permission, so the strip names the cause (no input on the sound server, no XTEST) and its button
// offers what helps: the desktop's sound settings where they can be opened, else checking again.
// The text is the button's accessible description: a screen reader on the button hears why.
// A painted warning sign, the text in at most two lines and the button; at least 68 px high. Main
// thread only.
#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>

#include "app/ruxsatlar.h"

namespace zarvo {

class FonliTugma;

class RuxsatBanneri final : public QWidget {
 public:
  explicit RuxsatBanneri(QWidget* ota = nullptr);

  std::function<void()> onRuxsat;

  // Words the strip and its button for what h lacks; tovushSozlamalari: the desktop's sound settings
  // can be opened (the button then offers them when the microphone is missing).
  void holatniKorsat(const RuxsatHolati& h, bool tovushSozlamalari);
  // Whether the button opens the sound settings rather than checking again.
  bool sozlamalarniOchadi() const { return sozlamalarniOchadi_; }

  QLabel* matn() const { return matn_; }
  FonliTugma* tugma() const { return tugma_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QLabel* matn_;
  FonliTugma* tugma_;
  bool sozlamalarniOchadi_ = false;
};

}  // namespace zarvo
