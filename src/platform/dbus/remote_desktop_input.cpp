/*
 * Presses Ctrl+V through the portal's keyboard, asking for a session at the first insertion.
 * Session is a small state machine: insert() queues its callback while ask(), selectDevices() and
 * start() run one after another, each from the answer to the one before. Success drains the queue
 * into paste(), and failure goes through endAsking(), which gives the queued callbacks one
 * outcome. An attempt number lets late answers from an abandoned asking be told apart and dropped.
 */
#include "platform/dbus/remote_desktop_input.h"

#include <QDBusObjectPath>
#include <vector>

#include "core/defaults.h"
#include "core/vumra_log.h"
#include "platform/dbus/portal_bus.h"

namespace zarvo {
namespace {

constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr uint kKeyboard = 1;
constexpr uint kPersistUntilRevoked = 2;
constexpr int kLeftCtrl = 29;  // evdev KEY_LEFTCTRL
constexpr int kV = 47;         // evdev KEY_V

constexpr const char* kRefused = "Masofaviy boshqaruvga ruxsat berilmadi";
constexpr const char* kNoKeyboard = "Masofaviy boshqaruvda klaviaturaga ruxsat berilmadi";
constexpr const char* kClosed = "Masofaviy boshqaruv seansi yopildi";
constexpr const char* kNoPortal = "Ish stolida masofaviy boshqaruv portali yoʻq";
constexpr const char* kPortal = "Masofaviy boshqaruv portali";

using Outcome = NativeInput::Outcome;
using Done = NativeInput::Done;

// A session handle arrives as a string (the portal's documented type) or as an object path.
QString handleOf(const QVariant& v) {
  if (v.metaType().id() == QMetaType::QString) return v.toString();
  if (v.metaType() == QMetaType::fromType<QDBusObjectPath>()) return v.value<QDBusObjectPath>().path();
  // A value of another type gives an empty handle, which the caller treats as a failed request.
  return {};
}

}  // namespace

class RemoteDesktopInput::Session {
 public:
  Session(Defaults& sozlamalar, const std::string& busAddress, std::chrono::milliseconds answerLimit)
      : sozlamalar_(sozlamalar), bus_(busAddress, answerLimit) {}
  // Runs while bus_ is still alive, as members are destroyed after this body.
  ~Session() {
    if (!handle_.isEmpty()) bus_.closeSession(handle_);
  }

  void insert(Done done) {
    switch (state_) {
      case State::refused:
        // Queued rather than called here, so that done does not run inside insert().
        bus_.later([done = std::move(done), why = refusal_] { done(Outcome::refused, why); });
        return;
      case State::ready:
        paste(std::move(done));
        return;
      case State::asking:
        waiting_.push_back(std::move(done));
        return;
      case State::none:
        // Queued before ask(), so the callback is already waiting whichever way the asking ends.
        waiting_.push_back(std::move(done));
        ask();
        return;
    }
  }

 private:
  enum class State { none, asking, ready, refused };

  // Whether an answer belongs to the asking under way: one that ended (its session closed, the
  // portal gone) may still hear a late answer, which must not end the next.
  std::function<bool()> current() {
    // The number is copied when the call is made. If asking 1 ends, endAsking() raises attempt_ to
    // 2 and the next ask() to 3; a late answer holding 1 then fails the test although the state is
    // asking again.
    return [this, n = attempt_] { return n == attempt_ && state_ == State::asking; };
  }

  void ask() {
    state_ = State::asking;
    // Raised before current() is taken below, so that the callbacks carry this asking's number.
    ++attempt_;
    bus_.version(kRemoteDesktop, [this, current = current()](uint version) {
      if (!current()) return;
      if (version == 0) {
        endAsking(Outcome::unavailable, kNoPortal);
        return;
      }
      version_ = version;
      bus_.request(kRemoteDesktop, "CreateSession", {}, {{"session_handle_token", bus_.newToken()}},
                   [this, current](portal::Answer a) {
                     if (!current()) return;
                     if (a.kind != portal::Answer::Kind::granted) return refusedOrFailed(a);
                     handle_ = handleOf(a.results.value("session_handle"));
                     // A grant without a readable handle cannot be used; it is passed on as ended,
                     // so it fails without being remembered as a refusal.
                     if (handle_.isEmpty()) return refusedOrFailed({portal::Answer::Kind::ended, {}, {}});
                     // Watched from here on, so a session closed during the next two steps ends
                     // the asking at once.
                     bus_.watchSession(handle_, [this](bool gone) { onClosed(gone); });
                     selectDevices();
                   });
    });
  }

  void selectDevices() {
    QVariantMap options{{"types", QVariant::fromValue(kKeyboard)}};
    // Older portals have neither option; without them the session is asked for with the keyboard
    // type alone.
    if (version_ >= 2) {
      options.insert("persist_mode", QVariant::fromValue(kPersistUntilRevoked));
      const std::string token = sozlamalar_.text(RemoteDesktopInput::kRestoreToken).value_or("");
      if (!token.empty()) options.insert("restore_token", QString::fromStdString(token));
    }
    bus_.request(kRemoteDesktop, "SelectDevices", {QVariant::fromValue(QDBusObjectPath(handle_))}, options,
                 [this, current = current()](portal::Answer a) {
                   if (!current()) return;
                   if (a.kind != portal::Answer::Kind::granted) return refusedOrFailed(a);
                   start();
                 });
  }

  void start() {
    // The empty string is the parent window: the portal's dialog is tied to none.
    bus_.request(kRemoteDesktop, "Start", {QVariant::fromValue(QDBusObjectPath(handle_)), QString()}, {},
                 [this, current = current()](portal::Answer a) {
                   if (!current()) return;
                   if (a.kind != portal::Answer::Kind::granted) return refusedOrFailed(a);
                   const QVariant token = a.results.value("restore_token");
                   // A missing or empty token leaves the stored one as it was.
                   if (token.metaType().id() == QMetaType::QString && !token.toString().isEmpty())
                     sozlamalar_.setText(RemoteDesktopInput::kRestoreToken, token.toString().toStdString());
                   // Only the keyboard was asked for: a portal that does not list the devices gave it.
                   const QVariant devices = a.results.value("devices");
                   // devices is a bit mask: 3 passes since 3 & 1 is 1, while 2 lacks the keyboard
                   // bit and is refused, as is a value that is not a uint.
                   if (devices.isValid() && !(devices.metaType().id() == QMetaType::UInt && (devices.toUInt() & kKeyboard))) {
                     // Set before endAsking(), which reads refusal_ to choose between
                     // State::refused and State::none.
                     refusal_ = kNoKeyboard;
                     return endAsking(Outcome::refused, kNoKeyboard);
                   }
                   state_ = State::ready;
                   VumraLog::write("portal: masofaviy boshqaruv seansi boshlandi (klaviatura)");
                   auto waiting = std::move(waiting_);
                   waiting_.clear();
                   for (Done& d : waiting) paste(std::move(d));
                 });
  }

  void refusedOrFailed(const portal::Answer& a) {
    // Anything but an explicit no leaves refusal_ empty, so a later insertion may ask again.
    if (a.kind != portal::Answer::Kind::declined) return endAsking(Outcome::failed, portal::endedWords(kPortal, a));
    refusal_ = kRefused;
    endAsking(Outcome::refused, kRefused);
  }

  // Ends the asking without a session: refused for the rest of the run when refusal_ is set, else
  // the next insertion asks again.
  void endAsking(Outcome outcome, const std::string& why) {
    VumraLog::write("portal: masofaviy boshqaruv yoʻq — " + why);
    // Covers a session created but not completed, for example one whose device selection was
    // declined.
    if (!handle_.isEmpty()) bus_.closeSession(handle_);
    handle_.clear();
    state_ = refusal_.empty() ? State::none : State::refused;
    // Makes answers still on their way stale.
    ++attempt_;
    // The queue is moved out, with the state already settled, because a callback may call insert()
    // again, which adds to waiting_ and can start a new asking.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (Done& d : waiting) d(outcome, why);
  }

  // The session ended under us: closed by the person or the portal (refused), or lost with the
  // portal (failed).
  void onClosed(bool portalGone) {
    lost_ = portalGone ? Lost{Outcome::failed, portal::endedWords(kPortal, {portal::Answer::Kind::gone, {}, {}})}
                       : Lost{Outcome::refused, kClosed};
    VumraLog::write("portal: " + lost_.second);
    // Cleared before endAsking(), which would otherwise send Close to a session that has already
    // ended; paste() also sees the loss by this change.
    handle_.clear();
    if (state_ == State::asking) return endAsking(lost_.first, lost_.second);
    // refusal_ stays empty, so a session closed after it was ready does not block the next
    // insertion from asking anew.
    state_ = State::none;
  }

  // Presses Ctrl+V; the result is the first error among the four key calls, or delivered.
  void paste(Done done) {
    // Shared by the four reply callbacks; the last one to arrive frees it.
    struct Keys {
      Done done;
      int left = 4;
      QString error;
    };
    auto keys = std::make_shared<Keys>();
    keys->done = std::move(done);
    // A copy, since handle_ may be emptied or name a newer session by the time the replies come.
    const QString handle = handle_;
    // Pairs of key code and state, 1 for down and 0 for up: Ctrl goes down first and up last, so V
    // is struck while it is held. The four calls are sent without waiting for replies, so the
    // releases go out even when a press fails.
    const std::pair<int, uint> steps[] = {{kLeftCtrl, 1}, {kV, 1}, {kV, 0}, {kLeftCtrl, 0}};
    for (const auto& [code, pressed] : steps) {
      bus_.call(kRemoteDesktop, "NotifyKeyboardKeycode",
                {QVariant::fromValue(QDBusObjectPath(handle)), QVariantMap(), code, pressed},
                [this, keys, handle](const QString& error) {
                  if (keys->error.isEmpty()) keys->error = error;
                  // left falls from 4 to 0, one for each reply, and done is called at 0; an error
                  // in the second reply is thus reported after the fourth.
                  if (--keys->left > 0) return;
                  if (keys->error.isEmpty()) return keys->done(Outcome::delivered, {});
                  // A changed handle means the session was lost while the keys were on their way:
                  // its ending explains the error better than the error's own text.
                  if (handle != handle_) return keys->done(lost_.first, lost_.second);
                  keys->done(Outcome::failed, portal::endedWords(kPortal, {portal::Answer::Kind::error, {}, keys->error}));
                });
    }
  }

  Defaults& sozlamalar_;
  portal::PortalBus bus_;
  State state_ = State::none;
  uint version_ = 0;
  // Raised at the start of an asking and again at its end; compared in current().
  int attempt_ = 0;
  QString handle_;
  // Not empty once the person has said no or left out the keyboard; nothing here clears it, so it
  // holds for the object's lifetime.
  std::string refusal_;
  // How the last session ended under us, for the keys that were on their way.
  using Lost = std::pair<Outcome, std::string>;
  Lost lost_{Outcome::refused, kClosed};
  std::vector<Done> waiting_;
};

// Opens the bus but asks the portal for nothing; that waits for the first insert().
RemoteDesktopInput::RemoteDesktopInput(Defaults& sozlamalar, const std::string& busAddress,
                                       std::chrono::milliseconds answerLimit)
    : session_(std::make_unique<Session>(sozlamalar, busAddress, answerLimit)) {}

RemoteDesktopInput::~RemoteDesktopInput() = default;

// The text is left unused: what gets pasted is whatever the clipboard holds when the keys arrive.
void RemoteDesktopInput::insert(const std::string&, Done done) {
  session_->insert(std::move(done));
}

}  // namespace zarvo
