/*
 * Binds one shortcut through a chain of asynchronous portal calls: version, CreateSession,
 * BindShortcuts, and ListShortcuts when the binding's answer leaves the shortcut out. The session
 * object holds the state they share: handle_ names the open session and attempt_ numbers the
 * current asking. Each step remembers the number it started with and does nothing once that has
 * changed, so an outdated answer never reaches the caller. The portal's signals are matched
 * against handle_ before they are passed on.
 */
#include "platform/dbus/global_shortcuts_portal.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QObject>

#include "core/vumra_log.h"
#include "platform/dbus/portal_bus.h"

namespace zarvo {
namespace {

constexpr const char* kGlobalShortcuts = "org.freedesktop.portal.GlobalShortcuts";
// The D-Bus signature of an array of (id, property map), the shape that Shortcut's stream
// operators write and read.
constexpr const char* kShortcutsShape = "a(sa{sv})";

// One entry of the portal's shortcut lists: its id and its properties.
struct Shortcut {
  QString id;
  QVariantMap props;
};

}  // namespace
}  // namespace zarvo

// The macro specialises a Qt template, so it has to stand at global scope, after Shortcut is
// complete; the namespaces are closed and reopened around it.
Q_DECLARE_METATYPE(zarvo::Shortcut)

namespace zarvo {
namespace {

// The order of id and props is the wire format; the reading operator below must keep the same
// order.
QDBusArgument& operator<<(QDBusArgument& a, const Shortcut& s) {
  a.beginStructure();
  a << s.id << s.props;
  a.endStructure();
  return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, Shortcut& s) {
  a.beginStructure();
  a >> s.id >> s.props;
  a.endStructure();
  return a;
}

// The trigger of our shortcut in a list the portal sent, when the list has it. A value of another
// shape than the portal's counts as absent.
std::optional<std::string> triggerIn(const QVariant& list) {
  // QtDBus leaves a compound value inside a variant undecoded, as a QDBusArgument. Its signature
  // is compared before it is read as a list of Shortcut.
  if (list.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
  const auto arg = list.value<QDBusArgument>();
  if (arg.currentSignature() != kShortcutsShape) return std::nullopt;
  QList<Shortcut> shortcuts;
  arg >> shortcuts;
  for (const Shortcut& s : shortcuts) {
    if (s.id != GlobalShortcutsPortal::kShortcutId) continue;
    const QVariant t = s.props.value("trigger_description");
    // An empty string means the shortcut is listed without a textual trigger, while nullopt means
    // it is not listed. bindShortcut() relies on the difference: only nullopt makes it ask again
    // through ListShortcuts.
    return t.metaType().id() == QMetaType::QString ? t.toString().toStdString() : std::string();
  }
  return std::nullopt;
}

constexpr const char* kNotOffered = "Ish stolida umumiy tugmalar portali yoʻq";
constexpr const char* kDeclined = "Umumiy tugma bogʻlanmadi: rad etildi";
constexpr const char* kClosed = "Umumiy tugma seansi yopildi";
constexpr const char* kPortal = "Umumiy tugmalar portali";

}  // namespace

class GlobalShortcutsPortal::Session : public QObject {
  Q_OBJECT

 public:
  // The types are registered before a request has to marshal a list of Shortcut. The signals are
  // subscribed once here, not in each bind(), so the handlers must tell by handle_ whether a
  // signal concerns the present session.
  Session(Ulanish u, const std::string& busAddress, std::chrono::milliseconds answerLimit)
      : u_(std::move(u)), bus_(busAddress, answerLimit) {
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    bus_.subscribe(kGlobalShortcuts, "Activated", this, SLOT(onActivated(QDBusMessage)));
    bus_.subscribe(kGlobalShortcuts, "ShortcutsChanged", this, SLOT(onShortcutsChanged(QDBusMessage)));
  }
  // Runs while bus_ still exists, so an open session can be closed through it.
  ~Session() override { end(); }

  // end() comes first, so the old session is closed and its answers are outdated before the new
  // number is taken. On a fresh object end() raises attempt_ from 0 to 1 and this call takes 2; a
  // second bind() moves it to 3 and takes 4, and a late answer holding 2 is dropped.
  void bind(QString trigger, QString description, std::function<void(Natija)> done) {
    end();
    const int attempt = ++attempt_;
    auto current = [this, attempt] { return attempt == attempt_; };
    bus_.version(kGlobalShortcuts, [=, this, done = std::move(done)](uint version) mutable {
      if (!current()) return;
      if (version == 0) return done(Natija(zarvo::Error<Error>{Error::notOffered, kNotOffered}));
      if (u_.offered) u_.offered();
      // offered() is the caller's code and may itself have called bind(), which would make this
      // attempt outdated.
      if (!current()) return;
      bus_.request(kGlobalShortcuts, "CreateSession", {}, {{"session_handle_token", bus_.newToken()}},
                   [=, this, done = std::move(done)](portal::Answer a) mutable {
                     if (!current()) return;
                     if (a.kind != portal::Answer::Kind::granted) return done(failure(a));
                     // The handle is accepted as an object path or as a string. A missing value
                     // gives an empty one, which elsewhere means that no session is open, so the
                     // attempt fails here.
                     const QVariant h = a.results.value("session_handle");
                     handle_ = h.metaType() == QMetaType::fromType<QDBusObjectPath>() ? h.value<QDBusObjectPath>().path()
                                                                                     : h.toString();
                     if (handle_.isEmpty()) return done(failure({portal::Answer::Kind::ended, {}, {}}));
                     // Watched before the binding is asked for, so a close is noticed while that
                     // request is pending. onClosed() then outdates the attempt, and lost, not
                     // done, reports the end.
                     bus_.watchSession(handle_, [this](bool gone) {
                       onClosed(gone ? portal::endedWords(kPortal, {portal::Answer::Kind::gone, {}, {}}) : kClosed, gone);
                     });
                     bindShortcut(trigger, description, std::move(done));
                   });
    });
  }

 private slots:
  void onActivated(const QDBusMessage& m) {
    // The signature is checked first, so that the arguments can be read by position.
    if (m.signature() != "osta{sv}" || !ours(m)) return;
    if (u_.pressed) u_.pressed();
  }

  void onShortcutsChanged(const QDBusMessage& m) {
    if (m.signature() != "oa(sa{sv})" || handle_.isEmpty() || m.arguments().value(0).value<QDBusObjectPath>().path() != handle_)
      return;
    const auto trigger = triggerIn(m.arguments().value(1));
    // A list without our shortcut is ignored, but an empty trigger is passed on: the shortcut is
    // there and reports no keys.
    if (trigger && u_.triggerChanged) u_.triggerChanged(*trigger);
  }

 private:
  bool ours(const QDBusMessage& m) const {
    return !handle_.isEmpty() && m.arguments().value(0).value<QDBusObjectPath>().path() == handle_ &&
           m.arguments().value(1).toString() == kShortcutId;
  }

  // Only a refusal becomes declined; each other kind of ending becomes failed, with the portal's
  // words for it.
  static Natija failure(const portal::Answer& a) {
    if (a.kind == portal::Answer::Kind::declined) return zarvo::Error<Error>{Error::declined, kDeclined};
    return zarvo::Error<Error>{Error::failed, portal::endedWords(kPortal, a)};
  }

  void bindShortcut(const QString& trigger, const QString& description, std::function<void(Natija)> done) {
    const int attempt = attempt_;
    QVariantMap props{{"description", description}};
    // Without a preference the property is left out rather than sent empty.
    if (!trigger.isEmpty()) props.insert("preferred_trigger", trigger);
    const QList<Shortcut> shortcuts{{kShortcutId, props}};
    bus_.request(kGlobalShortcuts, "BindShortcuts",
                 {QVariant::fromValue(QDBusObjectPath(handle_)), QVariant::fromValue(shortcuts), QString()}, {},
                 [this, attempt, done = std::move(done)](portal::Answer a) mutable {
                   // Must precede end(): an outdated answer would otherwise close the session of a
                   // newer bind().
                   if (attempt != attempt_) return;
                   if (a.kind != portal::Answer::Kind::granted) {
                     // The session is ended before done is called, so a bind() made from inside
                     // done starts afresh and is not ended by this failure.
                     end();
                     return done(failure(a));
                   }
                   if (auto t = triggerIn(a.results.value("shortcuts"))) return bound(*t, std::move(done));
                   list(std::move(done));
                 });
  }

  void list(std::function<void(Natija)> done) {
    const int attempt = attempt_;
    bus_.request(kGlobalShortcuts, "ListShortcuts", {QVariant::fromValue(QDBusObjectPath(handle_))}, {},
                 [this, attempt, done = std::move(done)](portal::Answer a) mutable {
                   if (attempt != attempt_) return;
                   if (a.kind != portal::Answer::Kind::granted) {
                     end();
                     return done(failure(a));
                   }
                   // A shortcut missing even here still counts as bound, with an empty trigger.
                   bound(triggerIn(a.results.value("shortcuts")).value_or(""), std::move(done));
                 });
  }

  void bound(const std::string& trigger, std::function<void(Natija)> done) {
    VumraLog::write("portal: umumiy tugma bogʻlandi: «" + trigger + "»");
    done(Natija(trigger));
  }

  // The handle is cleared and the number raised before lost is called. A bind() made from lost
  // then finds no session to close, and answers still due for the old one are ignored.
  void onClosed(const std::string& why, bool gone) {
    handle_.clear();
    ++attempt_;
    VumraLog::write("portal: " + why);
    if (u_.lost) u_.lost(why, gone);
  }

  // Ends the session, if any, and whatever asking is under way.
  void end() {
    // Raised even when no session is open, since the version or CreateSession call may still be
    // waiting for its answer.
    ++attempt_;
    if (!handle_.isEmpty()) bus_.closeSession(handle_);
    handle_.clear();
  }

  const Ulanish u_;
  portal::PortalBus bus_;
  // Empty while no session is open.
  QString handle_;
  int attempt_ = 0;
};

GlobalShortcutsPortal::GlobalShortcutsPortal(Ulanish u, const std::string& busAddress,
                                             std::chrono::milliseconds answerLimit)
    : session_(std::make_unique<Session>(std::move(u), busAddress, answerLimit)) {}

GlobalShortcutsPortal::~GlobalShortcutsPortal() = default;

void GlobalShortcutsPortal::bind(const std::string& preferredTrigger, const std::string& description,
                                 std::function<void(Natija)> done) {
  session_->bind(QString::fromStdString(preferredTrigger), QString::fromStdString(description), std::move(done));
}

}  // namespace zarvo

#include "global_shortcuts_portal.moc"
