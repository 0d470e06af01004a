// GnomeShortcut: the dictation's shortcut kept in GNOME's own keyboard settings, for a GNOME
// session without the GlobalShortcuts portal (GNOME 43 to 47 on Wayland), where the X key grab hears
// keys only while an X window has the keyboard. GNOME's settings daemon runs the command of every
// custom keybinding listed under org.gnome.settings-daemon.plugins.media-keys custom-keybindings;
// ours is the one at kYol, named "Zarvo". The person's own entries in that list are kept as they
// are.
//
// Through GSettings and the session's settings backend (dconf on a desktop; GSETTINGS_BACKEND
// chooses another, as tests do). Writes wait until the backend has them, so call from a worker
// thread; each call opens what it needs on the calling thread. Errors carry a text for the log.
#pragma once

#include <optional>
#include <string>

#include "core/result.h"

namespace zarvo::GnomeShortcut {

inline constexpr const char* kYol = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/zarvo/";
inline constexpr const char* kNom = "Zarvo";

enum class Xato {
  yoq,        // GNOME's keyboard settings are not here (no schema, or a backend that keeps nothing)
  yozilmadi,  // the backend refused a key (an administrator locked it)
};

// Whether GNOME's keyboard settings are here to be written: the settings daemon's schemas are
// installed and the settings backend keeps what is written (not GLib's memory stand-in).
bool bormi();

// Ours, when it is in the list: its keys in GNOME's accelerator form ("<Control><Alt>d") and its
// command line.
struct Yozuv {
  std::string tugma;
  std::string buyruq;
  bool operator==(const Yozuv&) const = default;
};
std::optional<Yozuv> oqi();

// Adds ours to the list (once) with these keys and command, or changes it.
Result<void, Xato> yoz(const Yozuv& yozuv);

// Takes ours out of the list and clears its keys; succeeds when it was not there.
Result<void, Xato> ochir();

}  // namespace zarvo::GnomeShortcut
