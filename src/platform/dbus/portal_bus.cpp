/*
 * Turns portal calls over D-Bus into callbacks. request() files an entry in pending_ under the
 * Request path it expects, subscribes there and then calls the method. A Response, an error reply,
 * the timer or the portal's departure leads to finish(), which removes the entry before calling
 * its callback, so whichever comes first wins and the others find nothing. Sessions sit in a
 * second map and are likewise removed before their watcher is called.
 */
#include "platform/dbus/portal_bus.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>
#include <atomic>

namespace zarvo::portal {
namespace {

constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSession = "org.freedesktop.portal.Session";

// Numbers the connection names: QtDBus looks connections up by name, so two objects with one name
// would share a connection.
std::atomic<int> connections{0};
// The portal names a request or a session after the caller's bus name and the token: the clients of
// one process share the session bus's connection, so a token is counted for the whole process.
std::atomic<int> tokens{0};

QDBusConnection connectTo(const std::string& address, const QString& name) {
  if (address.empty()) return QDBusConnection::sessionBus();
  return QDBusConnection::connectToBus(QString::fromStdString(address), name);
}

QString errorText(const QDBusMessage& reply) { return reply.errorName() + ": " + reply.errorMessage(); }

}  // namespace

// The error's own text is added for Kind::error alone; granted, declined and ended leave the
// switch for the general sentence at the end.
std::string endedWords(const char* portalName, const Answer& a) {
  const std::string name = portalName;
  switch (a.kind) {
    case Answer::Kind::gone: return name + " ishdan chiqdi";
    case Answer::Kind::noAnswer: return name + " javob bermadi";
    case Answer::Kind::error: return name + " soʻrovni yakunladi (" + a.error.toStdString() + ")";
    case Answer::Kind::granted:
    case Answer::Kind::declined:
    case Answer::Kind::ended: break;
  }
  return name + " soʻrovni yakunladi";
}

PortalBus::PortalBus(const std::string& address, std::chrono::milliseconds answerLimit)
    : name_(QString("zarvo-portal-%1").arg(++connections)), bus_(connectTo(address, name_)), answerLimit_(answerLimit) {
  // A new owner of the name is a new portal: it knows none of the old one's requests or sessions.
  watcher_ = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString&, const QString& before, const QString&) {
            // An empty previous owner means the portal has just appeared, perhaps started by our
            // own first call, so there is nothing to end. A vanished or replaced owner both arrive
            // with a previous one.
            if (!before.isEmpty()) onPortalGone();
          });
}

// Unsubscribes without calling any callback. The timers and call watchers are children of this
// object and go with it.
PortalBus::~PortalBus() {
  for (const auto& [path, p] : pending_) bus_.disconnect(kService, path, kRequest, "Response", this, SLOT(onResponse(QDBusMessage)));
  for (const auto& [path, s] : sessions_) bus_.disconnect(kService, path, kSession, "Closed", this, SLOT(onSessionClosed(QDBusMessage)));
  // Closes the connection opened for a given address; the shared session bus has another name and
  // is left to its other users.
  if (bus_.name() == name_) QDBusConnection::disconnectFromBus(name_);
}

bool PortalBus::connected() const { return bus_.isConnected(); }

QString PortalBus::newToken() { return QString("zarvo%1").arg(++tokens); }

// With this object as the context, Qt discards the queued job if the object is destroyed first.
void PortalBus::later(std::function<void()> job) { QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection); }

void PortalBus::version(const QString& iface, std::function<void(uint)> done) {
  QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, "org.freedesktop.DBus.Properties", "Get");
  m.setArguments({iface, QStringLiteral("version")});
  auto* w = new QDBusPendingCallWatcher(bus_.asyncCall(m), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusMessage r = w->reply();
    uint v = 0;
    // An error reply, or a value that is not a uint inside a variant, leaves v at 0, so done is
    // called in these cases too.
    if (r.type() == QDBusMessage::ReplyMessage && r.signature() == "v") {
      const QVariant inner = r.arguments().value(0).value<QDBusVariant>().variant();
      if (inner.metaType().id() == QMetaType::UInt) v = inner.toUInt();
    }
    done(v);
  });
}

void PortalBus::listen(const QString& path) {
  bus_.connect(kService, path, kRequest, "Response", this, SLOT(onResponse(QDBusMessage)));
}

void PortalBus::request(const QString& iface, const QString& method, QVariantList args, QVariantMap options,
                        std::function<void(Answer)> done) {
  if (!bus_.isConnected()) {
    // Queued, so that the caller does not hear the answer before request() has returned.
    later([done = std::move(done)] { done({Answer::Kind::error, {}, "no session bus"}); });
    return;
  }
  const QString token = newToken();
  options.insert("handle_token", token);
  // The portal builds the path from the unique name without its colon and with dots made
  // underscores: ":1.42" and token "zarvo7" give ".../request/1_42/zarvo7".
  QString sender = bus_.baseService().mid(1);
  sender.replace('.', '_');
  const QString predicted = QString("%1/request/%2/%3").arg(kPath, sender, token);

  auto* limit = new QTimer(this);
  limit->setSingleShot(true);
  connect(limit, &QTimer::timeout, this, [this, limit] {
    // The path may have moved to the one the portal named: the request is found by its timer.
    QString path;
    for (const auto& [at, q] : pending_)
      if (q.limit == limit) path = at;
    QDBusMessage close = QDBusMessage::createMethodCall(kService, path, kRequest, "Close");
    // The reply to Close is not waited for: finish() ends the request here whatever the portal
    // does with it.
    bus_.asyncCall(close);
    finish(path, {Answer::Kind::noAnswer, {}, {}});
  });
  limit->start(answerLimit_);
  // Filed before the method is called: finish() ignores a path that is not in the map, so an
  // answer for an unfiled request would be lost.
  pending_.emplace(predicted, Pending{std::move(done), limit});
  listen(predicted);

  args << QVariant::fromValue(options);
  QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, iface, method);
  m.setArguments(args);
  auto* w = new QDBusPendingCallWatcher(bus_.asyncCall(m), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [this, predicted](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusMessage r = w->reply();
    auto it = pending_.find(predicted);
    if (it == pending_.end()) return;  // answered, timed out or gone already
    // The method itself failed, so there is no Request object to send a Response, and the request
    // ends here instead of waiting for the timer.
    if (r.type() != QDBusMessage::ReplyMessage) {
      finish(predicted, {Answer::Kind::error, {}, errorText(r)});
      return;
    }
    if (r.signature() != "o") {
      finish(predicted, {Answer::Kind::error, {}, "reply of the shape " + r.signature()});
      return;
    }
    const QString path = r.arguments().value(0).value<QDBusObjectPath>().path();
    // A path already held by another waiting request is not taken over, as emplace() would drop
    // this one's callback; the entry then stays under its predicted path, where its timer still
    // ends it.
    if (path == predicted || pending_.count(path)) return;
    // An older portal makes its own path: the answer will come there.
    Pending p = std::move(it->second);
    // The entry moves with its timer still running, so the limit counts from the original call and
    // not from the change of path.
    pending_.erase(it);
    bus_.disconnect(kService, predicted, kRequest, "Response", this, SLOT(onResponse(QDBusMessage)));
    pending_.emplace(path, std::move(p));
    listen(path);
  });
}

void PortalBus::call(const QString& iface, const QString& method, QVariantList args, std::function<void(QString)> done) {
  QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, iface, method);
  m.setArguments(args);
  auto* w = new QDBusPendingCallWatcher(bus_.asyncCall(m), this);
  connect(w, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusMessage r = w->reply();
    // errorText() holds at least ": ", so even an error without name or message cannot be taken
    // for success, which is the empty string.
    done(r.type() == QDBusMessage::ReplyMessage ? QString() : errorText(r));
  });
}

// The single way a request ends. A path no longer in the map is ignored, which keeps a late
// Response or timeout from calling done twice; removing the entry first also lets done start new
// requests.
void PortalBus::finish(const QString& path, Answer a) {
  auto it = pending_.find(path);
  if (it == pending_.end()) return;
  Pending p = std::move(it->second);
  pending_.erase(it);
  bus_.disconnect(kService, path, kRequest, "Response", this, SLOT(onResponse(QDBusMessage)));
  // This may be running inside the timer's own timeout signal, so the timer must not be deleted on
  // the spot.
  p.limit->deleteLater();
  p.limit->stop();
  p.done(std::move(a));
}

void PortalBus::onResponse(const QDBusMessage& m) {
  if (m.signature() != "ua{sv}") {
    finish(m.path(), {Answer::Kind::error, {}, "Response of the shape " + m.signature()});
    return;
  }
  const uint code = m.arguments().value(0).toUInt();
  Answer a;
  // A code other than 0 and 1 counts as ended, values unknown to this code included.
  a.kind = code == 0 ? Answer::Kind::granted : code == 1 ? Answer::Kind::declined : Answer::Kind::ended;
  // A nested map arrives as a QDBusArgument still to be unpacked, hence qdbus_cast.
  if (code == 0) a.results = qdbus_cast<QVariantMap>(m.arguments().value(1));
  finish(m.path(), std::move(a));
}

void PortalBus::watchSession(const QString& path, std::function<void(bool)> closed) {
  // One watcher per path: a second call for the same path replaces the first.
  sessions_[path] = std::move(closed);
  bus_.connect(kService, path, kSession, "Closed", this, SLOT(onSessionClosed(QDBusMessage)));
}

void PortalBus::closeSession(const QString& path) {
  // The watcher goes before Close is sent, so a Closed signal that follows finds nothing to call.
  if (sessions_.erase(path)) bus_.disconnect(kService, path, kSession, "Closed", this, SLOT(onSessionClosed(QDBusMessage)));
  bus_.asyncCall(QDBusMessage::createMethodCall(kService, path, kSession, "Close"));
}

void PortalBus::onSessionClosed(const QDBusMessage& m) {
  auto it = sessions_.find(m.path());
  if (it == sessions_.end()) return;
  auto closed = std::move(it->second);
  sessions_.erase(it);
  bus_.disconnect(kService, m.path(), kSession, "Closed", this, SLOT(onSessionClosed(QDBusMessage)));
  closed(false);
}

bool PortalBus::subscribe(const QString& iface, const QString& signal, QObject* receiver, const char* slot) {
  return bus_.connect(kService, kPath, iface, signal, receiver, slot);
}

void PortalBus::onPortalGone() {
  // The paths are copied because finish() erases from pending_ and its callbacks may add requests;
  // those added are not in the copy and are left to run.
  std::vector<QString> waiting;
  for (const auto& [path, p] : pending_) waiting.push_back(path);
  for (const QString& path : waiting) finish(path, {Answer::Kind::gone, {}, {}});
  // Taken after the requests have ended: a callback that called closeSession() has removed its
  // session by now and is not told of the loss a second time.
  auto sessions = std::move(sessions_);
  // A moved-from map is valid but not certain to be empty.
  sessions_.clear();
  for (auto& [path, closed] : sessions) {
    bus_.disconnect(kService, path, kSession, "Closed", this, SLOT(onSessionClosed(QDBusMessage)));
    closed(true);
  }
}

}  // namespace zarvo::portal
