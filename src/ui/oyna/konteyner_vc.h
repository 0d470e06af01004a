// KonteynerVC: the main window's content: the update banner across the top (hidden until a message
// comes) and below it the one section being shown, which fills the rest.
//
// yangilanishKorsat() shows a message unless its key is the one the user closed last (kept under
// "yangilanishYopildi"; then whatever showed stays). The user's close hides the banner.
// korsat() makes a section the one child below the banner: the previous one is hidden and taken
// out of the layout, not destroyed; showing the section already shown changes nothing. The keyboard
// in a part that hides (the banner, the previous section) goes to the first control of the section
// shown (birinchiBoshqaruv), or to the container itself, which draws no ring, when it has none.
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/defaults.h"
#include "update/banner_xabar.h"

class QVBoxLayout;

namespace zarvo {

class YangilanishBanneri;

class KonteynerVC final : public QWidget {
 public:
  // sozlamalar keeps the dismissed banner and outlives the section.
  explicit KonteynerVC(Defaults& sozlamalar, QWidget* ota = nullptr);

  void yangilanishKorsat(const BannerXabar& xabar);
  void bannerniYashir();
  // bolim becomes a child of the container when it is not one yet.
  void korsat(QWidget* bolim);

  YangilanishBanneri* banner() const { return banner_; }
  QWidget* joriy() const { return joriy_; }
  // The first control Tab stops at in the section shown; the container when there is none.
  QWidget* birinchiBoshqaruv();

 private:
  Defaults& sozlamalar_;
  QVBoxLayout* ustun_;
  YangilanishBanneri* banner_;
  QPointer<QWidget> joriy_;
};

}  // namespace zarvo
