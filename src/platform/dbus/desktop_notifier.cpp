/*
 * Sends each notice as an asynchronous D-Bus call and logs how it ended. The public class only
 * forwards to a connection object, which picks its bus once, at construction. Each call gets a
 * watcher that logs the answer and then deletes itself. The watchers share one parent, so
 * destroying that parent drops those still waiting before a private connection is closed.
 */
#include "platform/dbus/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "core/vumra_log.h"

namespace zarvo {
namespace {

// The desktop's session bus; an unconnected one, rather than a bus daemon started for the
// occasion (as the bus library does on X11), when neither DBUS_SESSION_BUS_ADDRESS nor
// $XDG_RUNTIME_DIR/bus names one.
QDBusConnection sessionBus(const QString& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") || (runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus")))
    return QDBusConnection::sessionBus();
  // Nothing was ever connected under this name, so the object reports itself unconnected and
  // notify() takes its logging path.
  return QDBusConnection(name);
}

}  // namespace

class DesktopNotifierConnection {
 public:
  // Qt hands back an existing connection when a name is reused, so the counter gives each instance
  // its own: "zarvo-notifications-1", then "-2". bus_ is built from name_, which must therefore
  // stay declared before it.
  explicit DesktopNotifierConnection(const std::string& busAddress)
      : name_(QString("zarvo-notifications-%1").arg(++count_)),
        bus_(busAddress.empty() ? sessionBus(name_)
                                : QDBusConnection::connectToBus(QString::fromStdString(busAddress), name_)) {}
  ~DesktopNotifierConnection() {
    // The answers still to come go unreported.
    owner_.reset();
    // The shared session bus carries Qt's own name and stays open for its other users.
    if (bus_.name() == name_) QDBusConnection::disconnectFromBus(name_);
  }

  void notify(const std::string& summary, const std::string& body) {
    if (!bus_.isConnected()) {
      const std::string sabab = bus_.lastError().message().toStdString();
      VumraLog::write("bildirishnoma koʻrsatilmadi: sessiya shinasi yoʻq" + (sabab.empty() ? "" : " (" + sabab + ")"));
      return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    // The argument types make up the call's signature: 0u must stay unsigned (replace no earlier
    // notice) and -1 signed (the server chooses how long to show it).
    call << QStringLiteral("Zarvo") << 0u << QStringLiteral("zarvo") << QString::fromStdString(summary)
         << QString::fromStdString(body) << QStringList() << QVariantMap() << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), owner_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher* w) {
      // An answer that does not hold a uint also counts as an error here.
      const QDBusPendingReply<uint> reply = *w;
      if (reply.isError())
        VumraLog::write("bildirishnoma koʻrsatilmadi: " + reply.error().message().toStdString());
      else
        VumraLog::write("bildirishnoma koʻrsatildi (" + std::to_string(reply.value()) + ")");
      // Deferred, because the watcher is still emitting the signal that runs this code.
      w->deleteLater();
    });
  }

 private:
  static inline std::atomic<int> count_{0};
  QString name_;
  QDBusConnection bus_;
  std::unique_ptr<QObject> owner_ = std::make_unique<QObject>();  // of the watchers
};

DesktopNotifier::DesktopNotifier(const std::string& busAddress)
    : connection_(std::make_unique<DesktopNotifierConnection>(busAddress)) {}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::notify(const std::string& summary, const std::string& body) { connection_->notify(summary, body); }

}  // namespace zarvo
