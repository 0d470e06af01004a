/*
 * Reads the program log whole, or only past the size it had when a watcher was made.
 */
#include "support/log_oku.h"

#include "core/atomic_file.h"
#include "core/vumra_log.h"

namespace zarvo::test {

std::string logMatni() { return readWholeFile(VumraLog::fayl()).value_or(""); }

LogKuzatuvchi::LogKuzatuvchi() : fayl_(VumraLog::fayl()) {
  std::error_code ec;
  auto n = std::filesystem::file_size(fayl_, ec);
  boshi_ = ec ? 0 : n;
}

std::string LogKuzatuvchi::yangi() const {
  auto hammasi = readWholeFile(fayl_).value_or("");
  // A log no longer than the noted size gives an empty text.
  return hammasi.size() > boshi_ ? hammasi.substr(boshi_) : std::string();
}

}  // namespace zarvo::test
