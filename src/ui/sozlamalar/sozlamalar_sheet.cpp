/*
 * Stacks the page over the button bar and keeps the dialog's fixed height in step with the page.
 * The page reports a change through onBalandlik and every showing measures again; both end in
 * balandlikniMoslash(). Closing goes out through onYop, from the button and from reject() alike.
 */
#include "ui/sozlamalar/sozlamalar_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/vidjetlar/zarvo_uslub.h"
#include "ui/sozlamalar/sozlamalar_vc.h"

namespace zarvo {
namespace {

void fonBer(QWidget* w, const QColor& rang) {
  // Without this a child widget lets its parent's background through and the Window colour does
  // not show.
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, rang);
  w->setPalette(pal);
}

}  // namespace

SozlamalarSheetVC::SozlamalarSheetVC(SozlamalarVC* ichki, QWidget* ota) : SozlamalarOynasi(ota), ichki_(ichki) {
  setWindowTitle("Sozlamalar");
  setWindowModality(Qt::WindowModal);
  setSizeGripEnabled(false);
  fonBer(this, U::oq);

  auto* ildiz = new QVBoxLayout(this);
  ildiz->setContentsMargins(0, 0, 0, 0);
  ildiz->setSpacing(0);
  ichki_->setParent(this);
  ildiz->addWidget(ichki_, 1);

  auto* panel = new QWidget(this);
  panel->setObjectName("sheetPanel");
  panel->setFixedHeight(kPanel);
  fonBer(panel, U::maydonFon);
  auto* chiziq = new QFrame(panel);
  chiziq->setFixedHeight(1);
  fonBer(chiziq, U::ajratgich);
  auto* panelUstun = new QVBoxLayout(panel);
  panelUstun->setContentsMargins(0, 0, 0, 0);
  panelUstun->setSpacing(0);
  panelUstun->addWidget(chiziq);
  auto* qator = new QHBoxLayout;
  qator->setContentsMargins(24, 0, 24, 0);
  auto* donat = U::ikkilamchiTugma("♥  Donat qilish", [this] { ichki_->openDonate(); }, 42, 15, U::qizil, panel);
  donat->setObjectName("donatTugma");
  donat->setAccessibleName("Donat qilish");
  qator->addWidget(donat, 0, Qt::AlignVCenter);
  qator->addStretch(1);
  auto* tayyor = U::asosiyTugma("Tayyor", [this] { tayyorBosildi(); }, 42, 16, panel);
  tayyor->setObjectName("tayyorTugma");
  qator->addWidget(tayyor, 0, Qt::AlignVCenter);
  panelUstun->addLayout(qator, 1);
  ildiz->addWidget(panel);

  ichki_->onBalandlik = [this] { balandlikniMoslash(); };
  setFixedWidth(kEni);
  balandlikniMoslash();
}

void SozlamalarSheetVC::hotkeyniYangila(const HotKeyConfig& config) { ichki_->hotkeyniYangila(config); }

void SozlamalarSheetVC::balandlikniMoslash() {
  // A page of 180 px gives 240 + 74 = 314, one of 400 gives 474, and one of 900 stops at 514 + 74
  // = 588.
  const int sahifa = std::clamp(ichki_->hujjatBalandligi(kEni), kEngKam, kEngKop);
  setFixedHeight(sahifa + kPanel);
}

void SozlamalarSheetVC::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  balandlikniMoslash();
}

void SozlamalarSheetVC::tayyorBosildi() {
  if (onYop) onYop();
}

void SozlamalarSheetVC::reject() {
  // QDialog sends Escape and the close button here. With onYop set the base is not called, so
  // hiding is up to the owner; without it the dialog closes itself.
  if (onYop) onYop();
  else QDialog::reject();
}

}  // namespace zarvo
