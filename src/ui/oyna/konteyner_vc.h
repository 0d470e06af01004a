// KonteynerVC: the main window's content: the update banner across the top (hidden until a message
// comes) and below it the one section being shown, which fills the rest.
//
// yangilanishKorsat() shows a message unless its key is the one the user closed last (kept under
// "yangilanishYopildi"; then whatever showed stays). The user's close hides the banner.
// korsat() makes a section the one child below the banner: the previous one is hidden and taken
// out of the layout, not destroyed; showing the section already shown changes nothing.
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include "update/banner_xabar.h"

class QVBoxLayout;

namespace zarvo {

class YangilanishBanneri;

class KonteynerVC final : public QWidget {
 public:
  explicit KonteynerVC(QWidget* ota = nullptr);

  void yangilanishKorsat(const BannerXabar& xabar);
  void bannerniYashir();
  // bolim becomes a child of the container when it is not one yet.
  void korsat(QWidget* bolim);

  YangilanishBanneri* banner() const { return banner_; }
  QWidget* joriy() const { return joriy_; }

 private:
  QVBoxLayout* ustun_;
  YangilanishBanneri* banner_;
  QPointer<QWidget> joriy_;
};

}  // namespace zarvo
