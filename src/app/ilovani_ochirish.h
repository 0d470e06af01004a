// IlovaniOchirish: the shell command the settings hand the user to remove Zarvo, built around the
// script "uninstall.sh" installed beside the application's resources. The application itself
// removes nothing.
//
// Every path put into the command is single-quoted for a POSIX shell, with embedded quotes written
// as '\'', so no character of a path (quotes, $(), backticks, blanks) is ever interpreted. A copy
// whose resources this user cannot write (a system-wide install) needs "sudo"; a per-user install
// does not. Plain functions; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zarvo::IlovaniOchirish {

inline constexpr const char* skriptNomi = "uninstall.sh";
// Where a system package keeps it; used when this copy has no script of its own.
inline constexpr const char* zaxiraYol = "/usr/share/zarvo/uninstall.sh";

// s as one word of a POSIX shell: 'abc' with every ' written as '\''.
std::string qobiqSozi(std::string_view s);

// The script in the resources folder, else zaxiraYol.
std::filesystem::path skript(const std::filesystem::path& resurslar);

// Whether removing the copy whose resources are at resurslar needs the administrator: the folder
// exists and this user cannot write it.
bool adminKerakmi(const std::filesystem::path& resurslar);

// "sh '<skript>'", or "sudo sh '<skript>'" when admin.
std::string buyruq(const std::filesystem::path& skript, bool admin);

}  // namespace zarvo::IlovaniOchirish
