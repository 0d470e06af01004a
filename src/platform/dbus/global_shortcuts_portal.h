// GlobalShortcutsPortal: the hot key bound through the desktop portal's GlobalShortcuts
// (org.freedesktop.portal.GlobalShortcuts, KDE Plasma 5.27 and later, GNOME 48 and later): in a
// Wayland session an X key grab hears only the presses that reach X windows, the portal hears them
// wherever the keyboard is.
//
// bind() asks whether the portal offers it (version 1 and later), makes a session and binds the one
// shortcut kShortcutId with its description and the keys preferred (the shortcuts' own notation,
// "CTRL+ALT+d"); the desktop may ask the person to confirm them or to choose others, and keeps its
// choice. `done` hears the trigger the desktop reports, in its own words (its trigger_description,
// "Ctrl+Alt+D"; empty while no keys are set), asked through ListShortcuts when the binding's answer
// leaves the shortcut out. A second bind() ends the first session and binds anew.
//
// Ulanish, all optional: offered hears, before the binding's answer, that the portal offers
// GlobalShortcuts (the desktop may now be asking the person); pressed hears each activation;
// triggerChanged the trigger the person set later in the desktop's settings; lost that the session
// has ended, with the reason in words and whether the portal left the bus (else it closed the
// session); presses stop until the next bind().
//
// Main thread only, with a running Qt event loop; every call back comes on the main thread, never
// inside the call that asked. Destroying the object ends the session and calls nothing more.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/result.h"

namespace zarvo {

class GlobalShortcutsPortal {
 public:
  static constexpr const char* kShortcutId = "dictation";
  static constexpr std::chrono::milliseconds kAnswerLimit{120'000};

  enum class Error {
    notOffered,  // no portal, or one without GlobalShortcuts
    declined,    // the person said no
    failed       // the portal ended the request, answered with an error or not at all, or left
  };
  using Natija = Result<std::string, Error>;

  struct Ulanish {
    std::function<void()> offered;
    std::function<void()> pressed;
    std::function<void(const std::string& trigger)> triggerChanged;
    std::function<void(const std::string& why, bool portalGone)> lost;
  };

  // busAddress: a bus to use instead of the session bus (tests).
  explicit GlobalShortcutsPortal(Ulanish u, const std::string& busAddress = {},
                                 std::chrono::milliseconds answerLimit = kAnswerLimit);
  ~GlobalShortcutsPortal();
  GlobalShortcutsPortal(const GlobalShortcutsPortal&) = delete;
  GlobalShortcutsPortal& operator=(const GlobalShortcutsPortal&) = delete;

  void bind(const std::string& preferredTrigger, const std::string& description, std::function<void(Natija)> done);

 private:
  class Session;
  std::unique_ptr<Session> session_;
};

}  // namespace zarvo
