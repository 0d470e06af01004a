// YozishKartasi: the large clickable card at the top of the dictation section. Idle it shows a blue
// microphone circle, an invitation to click and the hot key as keycaps; recording, a red pulsing
// circle with a stop square, six animated level bars and the elapsed time. It starts nothing
// itself: a press calls onBos, and the recording state is pushed in through setYozilyapti.
//
// The circle, its pulse ring and the symbols are painted; the pulse and the bars are Qt animations,
// the clock a 0.1 s timer from the given Rejalashtiruvchi reading the given clock. The card is 92 px
// high and takes the width its owner gives. Tab reaches it (a click does not take the focus);
// focused, it shows the focus ring and Space or Return presses it. Main thread only.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/taymer.h"

class QHBoxLayout;

namespace zarvo {

// The keycaps of a hot-key text in the Linux form: its "+"-separated parts in order, a "+" that
// stands for the key itself kept ("Ctrl++" gives "Ctrl" and "+"); none for an empty text.
std::vector<std::string> klavishaQismlari(std::string_view hotkey);

// The six red level bars shown while recording: 4 px wide, 8 px apart, 44 × 34 in all, each
// swinging between 30 % and its full height, one after another from left to right.
class TolqinView final : public QWidget {
 public:
  static constexpr double balandliklar[6] = {14, 26, 34, 22, 30, 16};

  explicit TolqinView(QWidget* ota = nullptr);

  void boshla();
  void toxtat();
  bool faol() const { return animatsiya_.state() == QAbstractAnimation::Running; }
  // Bar i's rectangle at this moment of the animation.
  QRectF ustun(int i) const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QVariantAnimation animatsiya_;
};

class YozishKartasi final : public QWidget {
 public:
  YozishKartasi(Rejalashtiruvchi rejalar, const Clock& soat, QWidget* ota = nullptr);
  ~YozishKartasi() override;

  std::function<void()> onBos;

  const std::string& hotkeyMatni() const { return hotkeyMatni_; }
  // Rebuilds the keycaps at every call.
  void setHotkeyMatni(const std::string& matn);

  bool yozilyapti() const { return yozilyapti_; }
  // Applies the state when it changes; the same value again does nothing.
  void setYozilyapti(bool qiymat);

  // What the card shows, for the section and for checks.
  QString sarlavhaMatni() const { return sarlavha_->text(); }
  QLabel* izoh() const { return izoh_; }
  QLabel* taymer() const { return taymer_; }
  TolqinView* tolqin() const { return tolqin_; }
  QWidget* klavishalar() const { return klavishalar_; }
  bool hover() const { return hover_; }
  QColor fon() const;
  QColor chet() const;
  // The circle, and the pulse ring's rectangle and opacity at this moment (scaled around the
  // circle's centre; invisible while idle).
  QRect doira() const;
  QRectF puls() const;
  double pulsShaffofligi() const;
  bool pulsFaol() const { return puls_.state() == QAbstractAnimation::Running; }

  // The press as the mouse and assistive technology give it.
  void bos();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void klavishalarniQur();
  QWidget* klavisha(const QString& matn);
  void korinishniYangila();
  void taymerniBoshla();
  void taymerniToxtat();
  void setHover(bool qiymat);

  Rejalashtiruvchi rejalar_;
  const Clock& soat_;
  std::string hotkeyMatni_ = "Ctrl+Alt+D";
  bool yozilyapti_ = false;
  bool hover_ = false;
  QLabel* sarlavha_;
  QLabel* izoh_;
  QWidget* klavishalar_;
  QHBoxLayout* klavishalarQatori_;
  TolqinView* tolqin_;
  QLabel* taymer_;
  QVariantAnimation puls_;
  std::optional<double> boshlanganVaqt_;
  std::unique_ptr<Taymer> taymerTimer_;
};

}  // namespace zarvo
