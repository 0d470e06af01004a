// YangilanishBanneri: the one-line strip that shows a BannerXabar at the top of the main window: the
// text (elided at the end, the whole text as tooltip, giving way to the buttons), the second button
// ("Sayt"), the action button ("Ochish") and "✕" for a message with a dismissal key, over a 1 px
// bottom line; the whole text is each button's accessible description. Closing stores the
// message's key under "yangilanishYopildi" in the standard defaults (one key, each closing replaces
// it), then calls onYopildi. Main thread only.
#pragma once

#include <QFrame>
#include <functional>
#include <optional>

#include "core/defaults.h"
#include "update/banner_xabar.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;

namespace zarvo {

class FonliTugma;

class YangilanishBanneri final : public QFrame {
 public:
  static constexpr int balandlik = 38;
  static constexpr const char* yopilganKalit = "yangilanishYopildi";

  // sozlamalar keeps the dismissed banner's key and outlives the banner.
  explicit YangilanishBanneri(Defaults& sozlamalar, QWidget* ota = nullptr);

  // Shows xabar in place of what was shown; the buttons a message lacks are hidden.
  void korsat(const BannerXabar& xabar);

  // Called after the user closed the banner.
  std::function<void()> onYopildi;

  QLabel* yozuv() const { return yozuv_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void matnniJoyla();
  void yopish();

  Defaults& sozlamalar_;
  std::optional<BannerXabar> xabar_;
  QLabel* yozuv_;
  FonliTugma* ikkinchi_;
  FonliTugma* tugma_;
  QPushButton* yopish_;
  QSpacerItem* ikkinchiOldi_;
  QSpacerItem* tugmaOldi_;
  QSpacerItem* yopishOldi_;
};

}  // namespace zarvo
