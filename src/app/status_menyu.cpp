#include "app/status_menyu.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include "platform/qt/qt_ilova.h"

namespace zarvo {
namespace {

// A microphone drawn in the text colour, for desktops whose icon theme has none.
QIcon mikrofonBelgisi() {
  QIcon tema = QIcon::fromTheme("audio-input-microphone");
  if (!tema.isNull()) return tema;
  QPixmap p(64, 64);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(230, 230, 230), 5, Qt::SolidLine, Qt::RoundCap));
  g.setBrush(QColor(230, 230, 230));
  g.drawRoundedRect(QRectF(22, 6, 20, 34), 10, 10);
  g.setBrush(Qt::NoBrush);
  g.drawArc(QRectF(14, 18, 36, 32), 180 * 16, 180 * 16);
  g.drawLine(32, 50, 32, 58);
  g.drawLine(22, 58, 42, 58);
  return QIcon(p);
}

}  // namespace

struct StatusMenyu::Ichki {
  Amallar amallar;
  QMenu menyu;
  QSystemTrayIcon belgi;
  QAction* diktovka = nullptr;
  QAction* qayta = nullptr;
};

StatusMenyu::StatusMenyu(Amallar amallar) : i_(std::make_unique<Ichki>()) {
  Ichki* p = i_.get();
  p->amallar = std::move(amallar);
  p->diktovka = p->menyu.addAction(QString(), [p] { p->amallar.toggle(); });
  p->qayta = p->menyu.addAction(QString(), [p] { p->amallar.qaytaUrin(); });
  p->qayta->setVisible(false);
  p->menyu.addAction("Oynani ochish", [p] { p->amallar.oynaniOch(); });
  p->menyu.addSeparator();
  QAction* chiqish = p->menyu.addAction("Chiqish", ilovadanChiq);
  chiqish->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QObject::connect(&p->menyu, &QMenu::aboutToShow, [this] { qaytaYangila(); });
  p->belgi.setIcon(mikrofonBelgisi());
  p->belgi.setToolTip("Zarvo");
  p->belgi.setContextMenu(&p->menyu);
  QObject::connect(&p->belgi, &QSystemTrayIcon::activated, [p](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::Trigger) p->menyu.popup(QCursor::pos());
  });
  p->belgi.show();
}

StatusMenyu::~StatusMenyu() = default;

std::unique_ptr<StatusMenyu> StatusMenyu::yarat(Amallar amallar) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
  return std::make_unique<StatusMenyu>(std::move(amallar));
}

void StatusMenyu::setDiktovkaTitle(const std::string& title) { i_->diktovka->setText(QString::fromStdString(title)); }

void StatusMenyu::qaytaYangila() {
  auto [korinadi, nom] = i_->amallar.qaytaHolati();
  i_->qayta->setText(QString::fromStdString(nom));
  i_->qayta->setVisible(korinadi);
}

}  // namespace zarvo
