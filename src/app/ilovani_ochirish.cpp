/*
 * Builds the removal command as text: the script is picked, write access to the resources decides
 * on sudo, and the path is quoted.
 */
#include "app/ilovani_ochirish.h"

#include <unistd.h>

namespace zarvo::IlovaniOchirish {

std::string qobiqSozi(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    // For it's the result is 'it'\''s': close the quote, add an escaped one, reopen.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::filesystem::path skript(const std::filesystem::path& resurslar) {
  std::error_code ec;
  const auto yol = resurslar / skriptNomi;
  if (std::filesystem::is_regular_file(yol, ec)) return yol;
  return zaxiraYol;
}

bool adminKerakmi(const std::filesystem::path& resurslar) {
  std::error_code ec;
  // A missing folder gives false, so no sudo.
  return std::filesystem::is_directory(resurslar, ec) && ::access(resurslar.c_str(), W_OK) != 0;
}

std::string buyruq(const std::filesystem::path& skript, bool admin) {
  return std::string(admin ? "sudo " : "") + "sh " + qobiqSozi(skript.string());
}

}  // namespace zarvo::IlovaniOchirish
