// PortalHotKey: the dictation's hot key bound through the desktop's GlobalShortcuts portal
// (platform/dbus/global_shortcuts_portal.h) in a Wayland session, and what the portal says of it
// (PortalTugmasi) for the hot key's ways (HotKeyYollari's portal seam), which the settings and the
// permission banner word.
//
// bind() binds the shortcut with the keys preferred; call it once a run. The desktop keeps its own
// choice, so a later change of Zarvo's hot key leaves the portal's shortcut as it is (the X grab
// takes the new keys). Each press the portal reports calls ulanish.pressed: the same toggle as the
// X grab's and "zarvo --toggle"'s (a press that both the portal and the X grab hear arrives twice
// within the dictation's repeat filter, which drops the second).
//
// state() follows the portal: offered once it says it offers GlobalShortcuts, the trigger it
// reports at the binding and at each change in the desktop's settings. A binding refused or
// failed is logged with its reason and not asked again. A lost session is logged and leaves no
// trigger (and, when the portal left the bus, no portal), so the words fall back to the way in
// force then.
//
// Main thread only, with a running Qt event loop. Destroying it ends the portal's session.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/hot_key_yoli.h"
#include "platform/dbus/global_shortcuts_portal.h"

namespace zarvo {

class PortalHotKey {
 public:
  // Makes the portal's client with the given connection (the application's: on the session bus).
  using PortalFactory = std::function<std::unique_ptr<GlobalShortcutsPortal>(GlobalShortcutsPortal::Ulanish)>;

  struct Ulanish {
    std::function<void()> pressed;
  };

  // Throws BosJoylar when makePortal is empty.
  explicit PortalHotKey(PortalFactory makePortal);
  ~PortalHotKey();
  PortalHotKey(const PortalHotKey&) = delete;
  PortalHotKey& operator=(const PortalHotKey&) = delete;

  // preferredTrigger in the shortcuts' notation (portalgaTugma).
  void bind(const std::string& preferredTrigger);
  const PortalTugmasi& state() const { return state_; }

  Ulanish ulanish;

 private:
  void answered(const GlobalShortcutsPortal::Natija& n);
  void lost(const std::string& why, bool portalGone);

  PortalTugmasi state_;
  // Last: it ends before the state its calls reach.
  std::unique_ptr<GlobalShortcutsPortal> portal_;
};

}  // namespace zarvo
