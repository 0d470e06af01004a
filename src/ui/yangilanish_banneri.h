// YangilanishBanneri: the 38 px strip at the top of the main window that shows one BannerXabar:
// its text on one line (elided, the whole text as tooltip), its buttons, and a close button when
// the message has a dismissal key. Main thread only.
#pragma once

#include <QFrame>
#include <functional>
#include <string>

#include "core/banner_xabar.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace zarvo {

class FonliTugma;

class YangilanishBanneri final : public QFrame {
 public:
  static constexpr int balandlik = 38;

  explicit YangilanishBanneri(QWidget* ota = nullptr);

  // Shows xabar in place of what was shown.
  void korsat(const BannerXabar& xabar);

  // Called with the message's key when the user closes it; the banner hides itself first.
  std::function<void(const std::string& kalit)> onYopildi;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void matnniJoyla();

  BannerXabar xabar_;
  QHBoxLayout* qator_;
  QLabel* yozuv_;
  FonliTugma* tugma_;
  FonliTugma* ikkinchi_;
  QToolButton* yopish_;
};

}  // namespace zarvo
