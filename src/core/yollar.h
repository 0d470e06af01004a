// Yollar: every file and folder the application reads or writes. No other code builds a path.
//
// Per-user data lives in the support folder $XDG_DATA_HOME/Zarvo (default ~/.local/share/Zarvo),
// settings in $XDG_CONFIG_HOME/Zarvo, the log in $XDG_STATE_HOME/Zarvo. A relative XDG variable is
// ignored, as the XDG rules say. The environment is read at every call; any thread.
//
// Getters only name places: they create no folder, except log(), which creates its own, and move
// nothing. A support folder left under the former name "Qelvaro" is moved by eskiQollabniKochir(),
// which the start-up calls once before anything reads the support folder; parts below src/main/
// are handed the paths they use.
#pragma once

#include <filesystem>
#include <string>

namespace zarvo::Yollar {

using Path = std::filesystem::path;

inline constexpr const char* papkaNomi = "Zarvo";
inline constexpr const char* eskiPapkaNomi = "Qelvaro";

Path qollab();                  // the support folder
Path diktovkaTarixi();          // dictation history JSON
Path saqlanmagan();             // kept audio of failed dictations
Path hujjatlar();               // studio documents
Path tarjimaModeli();           // translation model folder
Path eskiTarjimaModeli();       // the former, smaller translation model's folder
Path model();                   // the downloaded speech model
Path foydalanuvchiModellari();  // folder of model()
Path tizimModellari();          // system-wide, read-only: /usr/share/zarvo/models
Path eskiModellar();            // ~/vumra-stt/models, read-only
Path log();                     // the program log; creates its folder, ignoring failure

// The per-session folder of the lock and socket that keep one running copy: $XDG_RUNTIME_DIR when
// it is absolute, else ishVaqtiZaxira(). Creates nothing.
Path ishVaqti();
// The per-user stand-in for the runtime folder: $XDG_CACHE_HOME/Zarvo/run (default
// ~/.cache/Zarvo/run). Creates nothing.
Path ishVaqtiZaxira();
// The settings file of the defaults store.
Path sozlamalar();
// The launch-at-login entry: $XDG_CONFIG_HOME/autostart/<application id>.autostart.desktop.
Path autostart();
// The application's read-only resources: <exe>/../share/zarvo.
Path resurslar();

// The program a person and the desktop start, `zarvo`, is a small launcher: it answers "--toggle"
// itself and executes the application's own binary, kIlovaNomi in its own folder, for every other
// start (main/launcher.h).
inline constexpr const char* kDasturNomi = "zarvo";
inline constexpr const char* kIlovaNomi = "zarvo-ilova";
// The program to name where something starts this copy again (the login entry, a desktop's
// shortcut, the updater's layout): `exe` (normally /proc/self/exe) resolved, or, when that is the
// application's binary, the launcher beside it. Empty when exe cannot be read.
Path dastur(const Path& exe = "/proc/self/exe");
// The application's binary beside the launcher `exe` (normally /proc/self/exe), resolved.
Path ilovaDasturi(const Path& exe = "/proc/self/exe");
// The user's home folder ($HOME, else the password database).
Path uyPapkasi();

// Moves baza/Qelvaro to baza/Zarvo when the first exists and the second does not.
// True when it moved the folder; failures give false and are not reported.
bool kochir(const Path& baza);
// kochir() on the folder holding the support folder.
bool eskiQollabniKochir();

}  // namespace zarvo::Yollar
