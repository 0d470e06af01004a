// Inserter: puts the text of a finished dictation at the cursor of the focused application, as
// the insert-mode preference in the settings it was given says (read at each call):
//  - fast: the text goes on the clipboard (Clipboard), Ctrl+V is sent through XTest, and the
//    user's clipboard comes back once the target has fetched the text and at least
//    kTiklashKechikishi has passed (at the latest kTiklashChegarasi after the paste), and only if
//    no one has copied meanwhile; when the clipboard's owner does not give its content within the
//    snapshot's budget (Clipboard::nusxaOl), the clipboard is left alone and the text is typed;
//  - slow: the text is typed character by character through XTest on the serial queue
//    "com.rurizide.dictation.sekin-kiritish", at least kTerishPauzasi apart.
// Before sending keys both modes wait, on main-loop timers, until the user holds no key: a
// modifier left from the hot key would turn Ctrl+V into Ctrl+Alt+V, and the hot key's own letter
// keeps its grab active, so our keys would reach us instead of the focused window. Keys still down
// after kTugmaKutish are released synthetically.
//
// In a Wayland session XTest's keys reach only X windows (XWayland), and the server takes them
// without complaint whoever has the keyboard. So there, once the keys are up, the X way is taken
// only while an X window has the keyboard (X11Display::keyboardOnXWindow, and the compositor's own
// word where the session gives one: InserterSessiyasi::keyboardOnXWindow); otherwise the text goes
// through the native way the session was given (platform/native_input.h), and without one it is
// not inserted at all (yetmadi), the clipboard untouched. A native way that only presses the paste
// key (NativeInput::pastesFromClipboard) gets the text on the clipboard as the fast mode puts it
// there, with the same restore; it presses once the compositor has asked for the new clipboard's
// formats (pressed before, the key pastes what the clipboard held before), at the latest after
// kKoprikKutish; when it does not press, the clipboard comes back at once (yetmadi).
//
// The entry (src/main/) makes one and hands it to its users. Main thread only. It reads the user's
// clipboard over the application's X connection it is given, and owns the typists' connections,
// its timers and the typing queue: destroying it gives back the user's clipboard for every paste
// still waiting (as tiklashniYakunla), drops the key waits and the native way's answers (their
// insertions never end), and waits for the text already queued for typing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/defaults.h"
#include "core/prefs.h"
#include "core/liveness.h"
#include "core/taymer.h"

namespace zarvo {

class NativeInput;
class X11Display;
class X11Typist;
namespace Clipboard {
struct Nusxa;
}

// The session an Inserter's keys go into. wayland: a Wayland session (platform/session_type.h).
// native: the way into native windows, or null for none; it must outlive the Inserter.
// keyboardOnXWindow: the compositor's own word, asked on the main thread once the X server has said
// an X window has the keyboard (sway keeps the X input focus on the last X window while a native
// one has the keyboard); false when it cannot tell, so that no text goes the X way blind. Empty
// where the X server's answer is enough.
struct InserterSessiyasi {
  bool wayland = false;
  NativeInput* native = nullptr;
  std::function<bool()> keyboardOnXWindow;
};

class Inserter {
 public:
  static constexpr std::chrono::milliseconds kTiklashKechikishi{1000};
  static constexpr std::chrono::milliseconds kTiklashChegarasi{5000};
  static constexpr std::chrono::microseconds kTerishPauzasi{1500};
  static constexpr std::chrono::milliseconds kTugmaKutish{1500};
  static constexpr std::chrono::milliseconds kKoprikKutish{300};
  static constexpr const char* kSekinNavbat = "com.rurizide.dictation.sekin-kiritish";

  // How a started insertion ended: typed to the end, pasted and taken by a window, or handed over
  // by the native way (kiritildi); pasted, but no window took the text before kTiklashChegarasi
  // and the user's clipboard is back (olinmadi); the keys could not be sent, and the text stays on
  // the clipboard when it was pasted (yuborilmadi); in a Wayland session the keyboard is not on an
  // X window and no native way took the text: nothing was sent, the clipboard is untouched, and a
  // paste by hand into that window would not bring it either (yetmadi).
  enum class Oqibat { kiritildi, olinmadi, yuborilmadi, yetmadi };

  using Sessiya = InserterSessiyasi;

  // Opens a connection for synthetic keys; null without an X server with XTEST (the application
  // gives X11Typist::open). Called on the main thread, at first need and again after a failure.
  using TypistOchish = std::function<std::unique_ptr<X11Typist>()>;

  // taymer: the main loop's timers; x11: the main thread's X connection, for clipboard snapshots
  // and the keyboard's place. x11 and sozlamalar must outlive the object. Throws
  // std::invalid_argument when taymer or typistOch is empty.
  Inserter(Rejalashtiruvchi taymer, TypistOchish typistOch, X11Display& x11, const Defaults& sozlamalar,
           Sessiya sessiya = {});
  ~Inserter();
  Inserter(const Inserter&) = delete;
  Inserter& operator=(const Inserter&) = delete;

  // True when insertion was started; `tugadi` then hears once, on the main thread and never before
  // insert() has returned, how it ended. False when nothing can be inserted: empty text, or no X
  // server with XTEST.
  bool insert(const std::string& text, std::function<void(Oqibat)> tugadi);

  // Whether synthetic key input is possible now (an X server with XTEST).
  bool ishonchli();

  // Whether a paste still waits to give the user's clipboard back.
  bool tiklashKutilyapti() const { return !tiklashlar_.empty(); }
  // Gives the user's clipboard back now for every paste still waiting, as the process ends while it
  // still owns the clipboard (quit from the tray, SIGTERM at logout, an update install).
  void tiklashniYakunla();

 private:
  using Tugadi = std::function<void(Oqibat)>;
  // A paste whose restore is still due.
  struct Tiklash {
    std::shared_ptr<const Clipboard::Nusxa> nusxa;
    std::chrono::steady_clock::time_point chegara;
    Tugadi tugadi;
    std::unique_ptr<Taymer> taymer;
  };
  struct SekinTerish;

  X11Typist* joylashTypisti();
  void tugmalarQoyilgach(std::chrono::steady_clock::time_point muddat, std::function<void()> ish);
  // Whether XTest's keys reach the window that has the keyboard: always outside a Wayland session.
  bool xYoliYetadimi() const;
  void kiritishYoli(const std::string& text, InsertMode mode, const Tugadi& tugadi);
  void nativeYoldan(const std::string& text, const Tugadi& tugadi);
  // Tells tugadi the outcome from the main queue, unless the object is gone by then.
  void keyinXabarBer(const Tugadi& tugadi, Oqibat oqibat);
  void typeCharByChar(const std::string& text, const Tugadi& tugadi);
  void pasteViaClipboard(const std::string& text, const Tugadi& tugadi);
  // The person's clipboard to give back after a paste: the pending restore's when the clipboard
  // still holds that paste's text, else a new snapshot.
  std::shared_ptr<const Clipboard::Nusxa> nusxaOl();
  void tiklashniKut(std::uint64_t belgi, std::shared_ptr<const Clipboard::Nusxa> nusxa, const Tugadi& tugadi);
  void nativeJoylash(NativeInput& native, const std::string& text, const Tugadi& tugadi);
  void nativeTugmasi(NativeInput& native, std::uint64_t belgi, std::shared_ptr<const Clipboard::Nusxa> nusxa,
                     std::chrono::steady_clock::time_point muddat, const Tugadi& tugadi);
  void tiklashQadami(std::uint64_t belgi);
  void tiklashniTugat(std::uint64_t belgi);

  const Rejalashtiruvchi taymer_;
  const TypistOchish typistOch_;
  X11Display& x11_;
  const Defaults& sozlamalar_;
  const Sessiya sessiya_;
  // The main thread's connection for Ctrl+V; opened at first need, again after a failure.
  std::unique_ptr<X11Typist> joylashTypisti_;
  std::unique_ptr<SekinTerish> sekin_;
  // The key waits in progress, by number.
  std::map<int, std::unique_ptr<Taymer>> kutishlar_;
  int oxirgiKutish_ = 0;
  // The pastes still waiting for their restore, by their clipboard mark.
  std::map<std::uint64_t, Tiklash> tiklashlar_;
  // The latest paste's mark. A paste that comes before that restore would otherwise snapshot our own
  // temporary text and later put it back in place of the user's clipboard.
  std::uint64_t oxirgiBelgi_ = 0;
  // Last: the answers posted to the main queue (typing's end, the native way's) see it end first.
  Liveness tirik_;
};

}  // namespace zarvo
