#include "ui/sozlamalar/sozlamalar_vc.h"

#include <QFrame>
#include <QHideEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "ui/vidjetlar/focus_handover.h"
#include "ui/vidjetlar/zarvo_uslub.h"
#include "core/bos_joylar.h"
#include "ui/sozlamalar/sozlamalar_asosiy.h"
#include "ui/sozlamalar/sozlamalar_qurilish.h"
#include "ui/sozlamalar/sozlamalar_sahifasi.h"
#include "ui/vidjetlar/bosiladigan_yozuv.h"

namespace zarvo {

SozlamalarVC::SozlamalarVC(AsosiySozlamalar* asosiy, SozlamalarSahifasi* qoshimcha, std::function<void()> donat,
                           QWidget* ota)
    : QScrollArea(ota), asosiy_(asosiy), qoshimcha_(qoshimcha), donat_(std::move(donat)) {
  // The parts are owned from here on, also when this constructor throws.
  if (asosiy_) asosiy_->setParent(this);
  if (qoshimcha_) qoshimcha_->setParent(this);
  toliq("SozlamalarVC", joy("asosiy", asosiy_), joy("qoshimcha", qoshimcha_), joy("donat", donat_));

  setFrameShape(QFrame::NoFrame);
  // Tab goes to the page's controls, which scroll into view, not to the page, which shows no focus.
  setFocusPolicy(Qt::NoFocus);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, U::oq);
  pal.setColor(QPalette::Base, U::oq);
  setPalette(pal);
  viewport()->setAutoFillBackground(false);

  hujjat_ = new SahifaHujjati;
  hujjat_->setObjectName("hujjat");
  hujjat_->setAutoFillBackground(false);
  auto* stek = new QVBoxLayout(hujjat_);
  stek->setContentsMargins(24, 22, 24, 18);
  stek->setSpacing(22);

  stek->addWidget(U::yozuv("Sozlamalar", 22, QFont::Bold, U::matn, hujjat_));
  asosiy_->setParent(hujjat_);
  stek->addWidget(asosiy_);
  qoshimchaLink_ = new BosiladiganYozuv("Qoʻshimcha sozlamalar  ⌄", U::kok, 16, QFont::Medium, hujjat_);
  qoshimchaLink_->setObjectName("qoshimchaLink");
  // The arrow shows whether the block is open; a screen reader hears the words.
  qoshimchaLink_->setAccessibleName("Qoʻshimcha sozlamalar");
  qoshimchaLink_->onBos = [this] { qoshimchaniAlmashtir(); };
  stek->addItem(qoshimchaLink_->joyi(Qt::AlignLeft));
  qoshimcha_->setParent(hujjat_);
  qoshimcha_->setObjectName("qoshimcha");
  qoshimcha_->hide();
  stek->addWidget(qoshimcha_);
  // Content at the top when the page is taller than it; a stretch item would add its spacing below.
  stek->setAlignment(Qt::AlignTop);
  setWidget(hujjat_);

  for (SozlamalarSahifasi* s : {static_cast<SozlamalarSahifasi*>(asosiy_), qoshimcha_})
    s->onBalandlik = [this] { balandlikOzgardi(); };
}

void SozlamalarVC::hotkeyniYangila(const HotKeyConfig& c) { asosiy_->hotkeyniYangila(c); }

void SozlamalarVC::openDonate() { donat_(); }

int SozlamalarVC::hujjatBalandligi(int en) const {
  QLayout* l = hujjat_->layout();
  l->activate();
  return l->hasHeightForWidth() ? l->totalHeightForWidth(en) : l->totalSizeHint().height();
}

void SozlamalarVC::showEvent(QShowEvent* e) {
  QScrollArea::showEvent(e);
  if (e->spontaneous()) return;
  asosiy_->korsatiladi();
  qoshimcha_->korsatiladi();
  // Every showing starts at the top with the keyboard on the first control, not where the last one
  // was left (Return there could run "Yangilash" or open the log).
  if (QWidget* birinchi = firstTabStop(hujjat_)) birinchi->setFocus(Qt::OtherFocusReason);
  verticalScrollBar()->setValue(0);
}

void SozlamalarVC::hideEvent(QHideEvent* e) {
  QScrollArea::hideEvent(e);
  if (e->spontaneous()) return;
  asosiy_->yashirildi();
  qoshimcha_->yashirildi();
}

void SozlamalarVC::qoshimchaniAlmashtir() {
  qoshimchaOchiq_ = !qoshimchaOchiq_;
  qoshimcha_->setVisible(qoshimchaOchiq_);
  qoshimchaLink_->setText(qoshimchaOchiq_ ? "Qoʻshimcha sozlamalar  ⌃" : "Qoʻshimcha sozlamalar  ⌄");
  balandlikOzgardi();
}

void SozlamalarVC::balandlikOzgardi() {
  if (onBalandlik) onBalandlik();
}

}  // namespace zarvo
