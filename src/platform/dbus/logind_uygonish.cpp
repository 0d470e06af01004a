/*
 * Runs a job when logind reports that the machine has come back from sleep. A QObject listener
 * subscribes to the signal on the system bus, or on a connection of its own to a given address,
 * and its slot passes on the waking half alone. LogindUygonish owns such a listener for its own
 * lifetime; uygonishdaBajar() hands one to the application object.
 */
#include "platform/dbus/logind_uygonish.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <atomic>

namespace zarvo {

class LogindUygonishUlanishi final : public QObject {
  Q_OBJECT

 public:
  LogindUygonishUlanishi(std::function<void()> uygondi, const std::string& busManzili)
      : uygondi_(std::move(uygondi)), nom_(QString("zarvo-logind-%1").arg(++sanoq_)),
        bus_(busManzili.empty() ? QDBusConnection::systemBus()
                                : QDBusConnection::connectToBus(QString::fromStdString(busManzili), nom_)) {
    ulandi_ = bus_.isConnected() &&
              bus_.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "PrepareForSleep", this, SLOT(uxlaydi(bool)));
  }
  ~LogindUygonishUlanishi() override {
    if (ulandi_) {
      bus_.disconnect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                      "PrepareForSleep", this, SLOT(uxlaydi(bool)));
    }
    // The name matches when the connection was opened here; the shared system bus has another name
    // and stays open for its other users.
    if (bus_.name() == nom_) QDBusConnection::disconnectFromBus(nom_);
  }

  bool ulandi_ = false;

 private slots:
  void uxlaydi(bool ketyapti) {
    // The signal carries true before sleep and false after waking; calling an empty std::function
    // would throw.
    if (!ketyapti && uygondi_) uygondi_();
  }

 private:
  static inline std::atomic<int> sanoq_{0};
  std::function<void()> uygondi_;
  // Must stay declared before bus_, whose initialiser reads it.
  QString nom_;
  QDBusConnection bus_;
};

LogindUygonish::LogindUygonish(std::function<void()> uygondi, const std::string& busManzili)
    : ulanish_(std::make_unique<LogindUygonishUlanishi>(std::move(uygondi), busManzili)) {}

LogindUygonish::~LogindUygonish() = default;

bool LogindUygonish::ulandimi() const { return ulanish_->ulandi_; }

void uygonishdaBajar(std::function<void()> uygondi) {
  auto* ulanish = new LogindUygonishUlanishi(std::move(uygondi), {});
  ulanish->setParent(QCoreApplication::instance());
}

}  // namespace zarvo

#include "logind_uygonish.moc"
