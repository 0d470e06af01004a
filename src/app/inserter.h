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
// The entry (src/main/) makes one and hands it to its users. Main thread only. It reads the user's
// clipboard over the application's X connection it is given, and owns the typists' connections,
// its timers and the typing queue: destroying it gives back the user's clipboard for every paste
// still waiting (as tiklashniYakunla), drops the key waits (their insertions never end), and waits
// for the text already queued for typing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/defaults.h"
#include "core/taymer.h"

namespace zarvo {

class X11Display;
class X11Typist;
namespace Clipboard {
struct Nusxa;
}

class Inserter {
 public:
  static constexpr std::chrono::milliseconds kTiklashKechikishi{1000};
  static constexpr std::chrono::milliseconds kTiklashChegarasi{5000};
  static constexpr std::chrono::microseconds kTerishPauzasi{1500};
  static constexpr std::chrono::milliseconds kTugmaKutish{1500};
  static constexpr const char* kSekinNavbat = "com.rurizide.dictation.sekin-kiritish";

  // How a started insertion ended: typed, or pasted and taken by a window (kiritildi); pasted, but
  // no window took the text before kTiklashChegarasi and the user's clipboard is back (olinmadi);
  // the keys could not be sent, and the text stays on the clipboard when it was pasted (yuborilmadi).
  enum class Oqibat { kiritildi, olinmadi, yuborilmadi };

  // Opens a connection for synthetic keys; null without an X server with XTEST (the application
  // gives X11Typist::open). Called on the main thread, at first need and again after a failure.
  using TypistOchish = std::function<std::unique_ptr<X11Typist>()>;

  // taymer: the main loop's timers; x11: the main thread's X connection, for clipboard snapshots.
  // x11 and sozlamalar must outlive the object. Throws std::invalid_argument when taymer or
  // typistOch is empty.
  Inserter(Rejalashtiruvchi taymer, TypistOchish typistOch, X11Display& x11, const Defaults& sozlamalar);
  ~Inserter();
  Inserter(const Inserter&) = delete;
  Inserter& operator=(const Inserter&) = delete;

  // True when insertion was started; `tugadi` then hears once, on the main thread, how it ended
  // (typing is only queued by then). False when nothing can be inserted: empty text, or no X server
  // with XTEST.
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

  X11Typist* pasteTypist();
  void tugmalarQoyilgach(std::chrono::steady_clock::time_point muddat, std::function<void()> ish);
  void typeCharByChar(const std::string& text, const Tugadi& tugadi);
  void pasteViaClipboard(const std::string& text, const Tugadi& tugadi);
  void tiklashQadami(std::uint64_t belgi);
  void tiklashniTugat(std::uint64_t belgi);

  const Rejalashtiruvchi taymer_;
  const TypistOchish typistOch_;
  X11Display& x11_;
  const Defaults& sozlamalar_;
  // The main thread's connection for Ctrl+V; opened at first need, again after a failure.
  std::unique_ptr<X11Typist> pasteTypist_;
  std::unique_ptr<SekinTerish> sekin_;
  // The key waits in progress, by number.
  std::map<int, std::unique_ptr<Taymer>> kutishlar_;
  int oxirgiKutish_ = 0;
  // The pastes still waiting for their restore, by their clipboard mark.
  std::map<std::uint64_t, Tiklash> tiklashlar_;
  // The latest paste's mark. A paste that comes before that restore would otherwise snapshot our own
  // temporary text and later put it back in place of the user's clipboard.
  std::uint64_t oxirgiBelgi_ = 0;
};

}  // namespace zarvo
