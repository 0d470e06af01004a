/*
 * Keeps the update banner and the current section in one column, and moves the keyboard out of
 * whatever is about to hide before hiding it. joriy_ decides both what is shown and where the
 * keyboard goes.
 */
#include "ui/oyna/konteyner_vc.h"

#include <QVBoxLayout>

#include "ui/vidjetlar/focus_handover.h"
#include "ui/vidjetlar/zarvo_uslub.h"
#include "core/defaults.h"
#include "ui/oyna/yangilanish_banneri.h"

namespace zarvo {

KonteynerVC::KonteynerVC(Defaults& sozlamalar, QWidget* ota) : QWidget(ota), sozlamalar_(sozlamalar) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, U::oq);
  setPalette(pal);
  ustun_ = new QVBoxLayout(this);
  ustun_->setContentsMargins(0, 0, 0, 0);
  ustun_->setSpacing(0);
  banner_ = new YangilanishBanneri(sozlamalar, this);
  banner_->hide();
  banner_->onYopildi = [this] { bannerniYashir(); };
  ustun_->addWidget(banner_);
}

void KonteynerVC::yangilanishKorsat(const BannerXabar& xabar) {
  // A message without a key cannot have been dismissed, so it is always shown.
  if (xabar.kalit && sozlamalar_.text(YangilanishBanneri::yopilganKalit) == *xabar.kalit) return;
  banner_->korsat(xabar);
  banner_->show();
}

void KonteynerVC::bannerniYashir() {
  handOver(banner_, birinchiBoshqaruv());
  banner_->hide();
}

QWidget* KonteynerVC::birinchiBoshqaruv() {
  QWidget* w = joriy_ ? firstTabStop(joriy_) : nullptr;
  return w ? w : this;
}

void KonteynerVC::korsat(QWidget* bolim) {
  if (!bolim || bolim == joriy_) return;
  if (bolim->parentWidget() != this) bolim->setParent(this);
  if (joriy_) ustun_->removeWidget(joriy_);
  ustun_->addWidget(bolim, 1);
  bolim->show();
  QPointer<QWidget> oldingi = joriy_;
  // Set before handOver, because birinchiBoshqaruv() reads joriy_ to find the new section's first
  // control; the old section stays visible until the keyboard has left it.
  joriy_ = bolim;
  if (oldingi) {
    handOver(oldingi, birinchiBoshqaruv());
    oldingi->hide();
  }
}

}  // namespace zarvo
