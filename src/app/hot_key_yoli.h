// HotKeyYoli: how the dictation's hot key reaches Zarvo in this session, and the words the settings
// and the permission banner show for it.
//  - x11: an X11 session: the X key grab hears the keys whichever window has the keyboard.
//  - portal: a Wayland session whose desktop offers the GlobalShortcuts portal (KDE Plasma 5.27 and
//    later, GNOME 48 and later): the desktop hears the keys and tells Zarvo; the shortcut shown is
//    the one the portal reports.
//  - gnome: GNOME without that portal (43 to 47): a custom shortcut in GNOME's keyboard settings
//    runs "zarvo --toggle" (platform/dbus/gnome_shortcut.h), added on the person's click.
//  - kompozitor: another compositor (sway and the other wlroots ones): the person binds
//    "zarvo --toggle" in its configuration; the settings give the line.
// In a Wayland session the X grab stays as well: it hears the keys while an X window has the
// keyboard. Plain values and functions; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/hot_key_config.h"

namespace zarvo {

enum class HotKeyYoli { x11, portal, gnome, kompozitor };

// What the desktop's GlobalShortcuts portal says: whether it is offered, and the shortcut it reports
// bound to the dictation, as the settings show it ("Ctrl+Alt+D"); none while nothing is bound.
struct PortalTugmasi {
  bool taklif = false;
  std::optional<std::string> tugma;
  bool operator==(const PortalTugmasi&) const = default;
};

// The session as the hot key sees it.
struct HotKeySessiyasi {
  bool wayland = false;
  bool gnome = false;  // XDG_CURRENT_DESKTOP names GNOME
  PortalTugmasi portal;
  bool gnomeTugmasi = false;  // ours is in GNOME's custom shortcuts
  bool toggleKeldi = false;   // a "zarvo --toggle" has reached this copy from the desktop
};

struct HotKeyHolati {
  HotKeyYoli yol = HotKeyYoli::x11;
  // The keys reach Zarvo whichever window has the keyboard.
  bool hammaOynada = true;
  bool operator==(const HotKeyHolati&) const = default;
};

HotKeyHolati hotKeyHolati(const HotKeySessiyasi& s);

// Whether XDG_CURRENT_DESKTOP (a colon-separated list) names GNOME.
bool gnomeSessiyasi(const char* xdgCurrentDesktop);

// The command a desktop's shortcut runs: the program, single-quoted only when it holds characters a
// shell or GNOME would read, and "--toggle".
std::string toggleBuyrugi(const std::filesystem::path& dastur);
// The hot key in GNOME's accelerator form: "<Control><Alt>d" (Control, Alt, Shift, Super, then the
// key's keysym name).
std::string gnomeTugmasi(const HotKeyConfig& c, const std::string& keysymNomi);
// The hot key as the GlobalShortcuts portal is asked to bind it (its preferred trigger, in the
// shortcuts' notation): "CTRL+ALT+d" (CTRL, ALT, SHIFT, LOGO, then the key's keysym name).
std::string portalgaTugma(const HotKeyConfig& c, const std::string& keysymNomi);
// The one line to put in sway's configuration: "bindsym Ctrl+Alt+d exec <toggleBuyrugi>".
std::string kompozitorQatori(const HotKeyConfig& c, const std::string& keysymNomi, const std::filesystem::path& dastur);

// The settings' words for which way is in force.
std::string hotKeyTavsifi(const HotKeyHolati& h);
// The banner's words while the keys reach only X windows; empty when they reach every window.
std::string hotKeyYetishmaydi(const HotKeyHolati& h);
// The help's paragraph for the same; qator: the line to bind (kompozitor), else ignored.
std::string hotKeyYordami(const HotKeyHolati& h, const std::string& qator);

}  // namespace zarvo
