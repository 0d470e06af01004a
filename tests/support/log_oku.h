// The program log (VumraLog::fayl()) as tests read it: the whole text, or only what was written since
// a LogKuzatuvchi was made. Never fails: a missing log reads as "".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zarvo::test {

std::string logMatni();

class LogKuzatuvchi {
 public:
  LogKuzatuvchi();
  // The text added to the log since construction.
  std::string yangi() const;

 private:
  std::filesystem::path fayl_;
  std::uintmax_t boshi_ = 0;
};

}  // namespace zarvo::test
