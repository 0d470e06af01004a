// LoginItem: launch at login through an XDG autostart entry (Yollar::autostart()) that runs this
// executable with "--autostart".
//
// The entry counts as on when the file exists, is not "Hidden=true" nor
// "X-GNOME-Autostart-enabled=false" (how session settings switch entries off), and its Exec runs
// this executable. The entry is written by atomic replacement. Nothing throws: a failure is
// logged once ("login item xato: " and the error's text) and returned as a LoginItemError with
// that text. Main thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/yollar.h"

namespace zarvo {

enum class LoginItemError {
  folder,  // the autostart folder could not be made
  write,   // the entry could not be written (the system's words)
  remove,  // the entry could not be removed (the system's words)
};

class LoginItem {
 public:
  static constexpr const char* autostartArgumenti = "--autostart";
  using Natija = Result<void, LoginItemError>;

  // An entry at fayl for the program dastur.
  LoginItem(std::filesystem::path fayl, std::filesystem::path dastur)
      : fayl_(std::move(fayl)), dastur_(std::move(dastur)) {}
  // The application's entry: Yollar::autostart() for the program `exe` ($APPIMAGE when set). A copy
  // in the per-user install layout is entered through its `current` link, so the entry starts
  // whichever version is installed.
  static LoginItem joriy(const std::filesystem::path& exe = Yollar::dastur());
  // The program a launcher or a desktop's shortcut runs to start this copy: $APPIMAGE when set, the
  // per-user install's `current` link for a copy in that layout, else `exe`, the program that
  // started this one (Yollar::dastur()).
  static std::filesystem::path dasturYoli(const std::filesystem::path& exe = Yollar::dastur());

  // Whether exe runs from a CMake build folder (the folder above its own holds CMakeCache.txt). Such
  // a copy is not an install: like the updater, it never enters itself at login on its own.
  static bool yigishdanmi(const std::filesystem::path& exe = "/proc/self/exe");

  bool isEnabled() const;
  // Turns launch at login on or off. Succeeds also when nothing had to change.
  Natija set(bool on) const;
  // At launch: an entry that is on for a program that has since moved is pointed at this one; a
  // failure is only logged.
  void eskiRoyxatdanKochir() const;

  // The Exec value that runs dastur with "--autostart", quoted by the Desktop Entry rules.
  static std::string execQiymati(const std::filesystem::path& dastur);
  // The program an Exec value runs (its first argument, unquoted), or none when malformed.
  static std::optional<std::string> execDasturi(std::string_view exec);

 private:
  struct Yozuv {
    bool yoqilgan = true;  // neither Hidden=true nor X-GNOME-Autostart-enabled=false
    std::optional<std::string> dastur;
  };
  std::optional<Yozuv> oqi() const;
  Natija yoz() const;

  std::filesystem::path fayl_;
  std::filesystem::path dastur_;
};

}  // namespace zarvo
