/*
 * Checks on disk whether a model folder is complete and whether a volume has enough free space.
 */
#include "translation/tarjima_model.h"

#include <sys/statvfs.h>

namespace zarvo::TarjimaModel {

bool tayyormi(const std::filesystem::path& papka) {
  for (const char* nom : kerakliFayllar) {
    std::error_code ec;
    const auto yol = papka / nom;
    // symlink_status does not follow links, so a link fails here, as does a missing file.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(yol, ec))) return false;
    const auto hajm = std::filesystem::file_size(yol, ec);
    if (ec || hajm == 0) return false;
  }
  return true;
}

bool yetarliJoyBormi(const std::filesystem::path& joy, std::int64_t kerak) {
  struct statvfs s {};
  if (::statvfs(joy.c_str(), &s) != 0) return true;
  // Widened to 128 bits so that blocks times block size cannot overflow.
  const unsigned __int128 bor = static_cast<unsigned __int128>(s.f_bavail) * s.f_frsize;
  return kerak <= 0 || bor >= static_cast<unsigned __int128>(kerak);
}

}  // namespace zarvo::TarjimaModel
