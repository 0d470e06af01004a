// Linked into the test application: the main window's update banner writes its state to the
// application log, "banner: «<message>»" when it is seen with a message (shown, or its message
// replaced while shown) and "banner: yashirin" when it goes, so that end-to-end tests can check the
// banner itself from outside the process.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>

#include "core/vumra_log.h"
#include "ui/oyna/yangilanish_banneri.h"

namespace {

class BannerIzi final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    const auto tur = e->type();
    if (tur != QEvent::Show && tur != QEvent::Hide && tur != QEvent::ToolTipChange) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return false;
    auto* banner = dynamic_cast<zarvo::YangilanishBanneri*>(w);
    if (!banner) banner = dynamic_cast<zarvo::YangilanishBanneri*>(w->parentWidget());
    // Read once the change is whole: a new message is set before the banner is shown.
    if (banner) QTimer::singleShot(0, this, [this, b = QPointer<zarvo::YangilanishBanneri>(banner)] { yoz(b); });
    return false;
  }

 private:
  void yoz(zarvo::YangilanishBanneri* banner) {
    if (!banner) return;
    const std::string holat =
        banner->isVisible() ? "«" + banner->yozuv()->toolTip().toStdString() + "»" : std::string("yashirin");
    if (holat == oxirgi_) return;
    oxirgi_ = holat;
    zarvo::VumraLog::write("banner: " + holat);
  }

  std::string oxirgi_ = "yashirin";
};

void bannerniKuzat() {
  // Called from inside the application object's constructor: filter once it is whole.
  QTimer::singleShot(0, [] {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
      app->installEventFilter(new BannerIzi(app));
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(bannerniKuzat)
