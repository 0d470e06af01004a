#include "ui/oyna/konteyner_vc.h"

#include <QVBoxLayout>

#include "ui/vidjetlar/zarvo_uslub.h"
#include "core/defaults.h"
#include "ui/oyna/yangilanish_banneri.h"

namespace zarvo {

KonteynerVC::KonteynerVC(QWidget* ota) : QWidget(ota) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, U::oq);
  setPalette(pal);
  ustun_ = new QVBoxLayout(this);
  ustun_->setContentsMargins(0, 0, 0, 0);
  ustun_->setSpacing(0);
  banner_ = new YangilanishBanneri(this);
  banner_->hide();
  banner_->onYopildi = [b = QPointer<YangilanishBanneri>(banner_)] {
    if (b) b->hide();
  };
  ustun_->addWidget(banner_);
}

void KonteynerVC::yangilanishKorsat(const BannerXabar& xabar) {
  if (xabar.kalit && Defaults::standard().text(YangilanishBanneri::yopilganKalit) == *xabar.kalit) return;
  banner_->korsat(xabar);
  banner_->show();
}

void KonteynerVC::bannerniYashir() { banner_->hide(); }

void KonteynerVC::korsat(QWidget* bolim) {
  if (!bolim || bolim == joriy_) return;
  if (joriy_) {
    ustun_->removeWidget(joriy_);
    joriy_->hide();
  }
  if (bolim->parentWidget() != this) bolim->setParent(this);
  ustun_->addWidget(bolim, 1);
  bolim->show();
  joriy_ = bolim;
}

}  // namespace zarvo
