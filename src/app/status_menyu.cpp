/*
 * Builds the tray icon with its menu and routes clicks to the callbacks in Amallar. Ichki holds
 * the callbacks, menu and icon together, and the handlers reach them through raw pointers that
 * hold while the StatusMenyu lives. The two changing titles start empty; yangila() fills them from
 * the callbacks.
 */
#include "app/status_menyu.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include "platform/qt/qt_ilova.h"

namespace zarvo {

// Members are destroyed in reverse order, so the icon goes before the menu it points to but does
// not own.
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
  QObject::connect(&p->menyu, &QMenu::aboutToShow, [this] { yangila(); });
  p->belgi.setIcon(QApplication::windowIcon());
  p->belgi.setToolTip("Zarvo");
  p->belgi.setContextMenu(&p->menyu);
  QObject::connect(&p->belgi, &QSystemTrayIcon::activated, [p](QSystemTrayIcon::ActivationReason r) {
    // Only the plain click is handled here; the context click opens the menu through
    // setContextMenu.
    if (r == QSystemTrayIcon::Trigger) p->menyu.popup(QCursor::pos());
  });
  p->belgi.show();
}

StatusMenyu::~StatusMenyu() = default;

std::unique_ptr<StatusMenyu> StatusMenyu::yarat(Amallar amallar) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
  return std::make_unique<StatusMenyu>(std::move(amallar));
}

// Calls diktovkaNomi and qaytaHolati unchecked; an empty std::function would throw here.
void StatusMenyu::yangila() {
  i_->diktovka->setText(QString::fromStdString(i_->amallar.diktovkaNomi()));
  auto [korinadi, nom] = i_->amallar.qaytaHolati();
  i_->qayta->setText(QString::fromStdString(nom));
  i_->qayta->setVisible(korinadi);
}

}  // namespace zarvo
