// The whole content of a file a helper process writes (its log, what it received); empty when the
// file is not there (yet) or cannot be read.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zarvo::test {

inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace zarvo::test
