// PortalBus: the desktop portal's way of talking, shared by its clients in this folder. A portal
// method answers at once with a Request object and later sends the real answer as that object's
// Response signal; sessions made that way may be closed by the portal (their Closed signal); and the
// portal itself may leave the bus, which ends every request and session.
//
// request() subscribes to the Response on the Request's path it predicts from its own handle_token
// before calling, so an early answer is not missed; a portal that names another path is followed
// there. Every request ends once with an Answer: the portal's code (0 = granted, 1 = the person
// said no, 2 = ended otherwise), an error reply, the portal gone from the bus, or no answer within
// the limit (the Request is then closed, which takes a waiting dialog away). A reply whose shape is
// not the portal's ("ua{sv}") counts as an error. Answers come on the main thread, never inside the
// call that asked. Destroying the object drops what is still waiting: nothing is called then.
//
// Main thread only; needs a running Qt event loop. Used by the portal clients' .cpp files only.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <map>
#include <string>

class QDBusServiceWatcher;
class QTimer;

namespace zarvo::portal {

inline constexpr const char* kService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPath = "/org/freedesktop/portal/desktop";

struct Answer {
  enum class Kind { granted, declined, ended, error, gone, noAnswer };
  Kind kind = Kind::error;
  QVariantMap results;  // granted only
  QString error;        // error only: the D-Bus error's name and message
};

// The words for a request that ended without a grant, of the portal named ("Masofaviy boshqaruv
// portali"): it left the bus, did not answer, ended the request, or answered with an error (its
// text in brackets). A declined request each client words itself.
std::string endedWords(const char* portalName, const Answer& a);

class PortalBus : public QObject {
  Q_OBJECT

 public:
  // address: a bus to use instead of the session bus (tests). answerLimit: how long a request may
  // wait for its Response (a person reading a dialog included).
  PortalBus(const std::string& address, std::chrono::milliseconds answerLimit);
  ~PortalBus() override;

  bool connected() const;

  // The interface's "version" property; 0 when the portal or the interface is not there.
  void version(const QString& iface, std::function<void(uint)> done);
  // Calls iface.method(args..., options + handle_token) on the portal and hears its Response.
  void request(const QString& iface, const QString& method, QVariantList args, QVariantMap options,
               std::function<void(Answer)> done);
  // A method answered by its reply alone; done hears the error's text, empty when it went through.
  void call(const QString& iface, const QString& method, QVariantList args, std::function<void(QString)> done);
  // A fresh token for session_handle_token, unique in the process.
  QString newToken();

  // Hears once when the portal closes the session at path (false) or leaves the bus (true).
  void watchSession(const QString& path, std::function<void(bool portalGone)> closed);
  // Closes the session at path (without calling its watcher).
  void closeSession(const QString& path);

  // Hears the portal's signals of iface on its main object; slot takes a QDBusMessage.
  bool subscribe(const QString& iface, const QString& signal, QObject* receiver, const char* slot);

  // Runs job on the main thread after the current one, unless the object is gone by then.
  void later(std::function<void()> job);

 private slots:
  void onResponse(const QDBusMessage& m);
  void onSessionClosed(const QDBusMessage& m);
  void onPortalGone();

 private:
  struct Pending {
    std::function<void(Answer)> done;
    QTimer* limit = nullptr;
  };
  void listen(const QString& path);
  void finish(const QString& path, Answer a);

  const QString name_;
  QDBusConnection bus_;
  const std::chrono::milliseconds answerLimit_;
  QDBusServiceWatcher* watcher_ = nullptr;
  // Requests waiting for their Response, by the Request's path.
  std::map<QString, Pending> pending_;
  std::map<QString, std::function<void(bool)>> sessions_;
};

}  // namespace zarvo::portal
