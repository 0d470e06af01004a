#include "ui/vidjetlar/xabar_oynasi.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

namespace zarvo {
namespace {

struct Qurilgan {
  QMessageBox* quti;
  QPushButton* tasdiq;  // null for a plain message
};

Qurilgan qur(const Xabar& x, QWidget* ota) {
  auto* q = new QMessageBox(ota);
  switch (x.tur) {
    case Xabar::Tur::malumot:
      q->setIcon(QMessageBox::Information);
      break;
    case Xabar::Tur::ogohlantirish:
      q->setIcon(QMessageBox::Warning);
      break;
    case Xabar::Tur::haqida:
      q->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
      break;
  }
  q->setWindowTitle(x.sarlavha);
  q->setTextFormat(Qt::PlainText);
  q->setText(x.matn);
  if (!x.izoh.isEmpty()) q->setInformativeText(x.izoh);
  // The informative text has a label of its own, which setTextFormat leaves as it is.
  for (QLabel* l : q->findChildren<QLabel*>()) {
    l->setTextFormat(Qt::PlainText);
    l->setOpenExternalLinks(false);
  }
  // The buttons take their places by role (the desktop's order), whatever the order they are added in.
  const bool savol = !x.tasdiq.isEmpty();
  QPushButton* bekor = q->addButton(
      !x.bekor.isEmpty() ? x.bekor : savol ? QString("Bekor qilish") : QString(kYopishMatni), QMessageBox::RejectRole);
  QPushButton* tasdiq =
      savol ? q->addButton(x.tasdiq, x.xavfli ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole) : nullptr;
  q->setEscapeButton(bekor);
  q->setDefaultButton(tasdiq && !x.xavfli ? tasdiq : bekor);
  return {q, tasdiq};
}

}  // namespace

QMessageBox* xabarOch(const Xabar& x, QWidget* ota, std::function<void(bool tasdiqlandi)> tugadi) {
  auto [quti, tasdiq] = qur(x, ota);
  quti->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(quti, &QDialog::finished, quti, [quti, tasdiq, tugadi = std::move(tugadi)] {
    if (tugadi) tugadi(tasdiq && quti->clickedButton() == tasdiq);
  });
  quti->open();
  return quti;
}

bool xabarSora(const Xabar& x, QWidget* ota) {
  auto [quti, tasdiq] = qur(x, ota);
  std::unique_ptr<QMessageBox> egasi(quti);
  quti->exec();
  return tasdiq && quti->clickedButton() == tasdiq;
}

}  // namespace zarvo
