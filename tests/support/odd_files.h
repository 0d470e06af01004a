// Things that can stand where a person's file belongs and are not regular files: a named pipe with
// no writer (opening it to read would wait for one), a folder, and a character device with
// /dev/null's numbers (made inside the test's own folder; where the system refuses to make
// devices, make() says so and the case is left out).
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zarvo::test {

struct OddFile {
  const char* name;
  mode_t type;  // S_IFIFO, S_IFDIR or S_IFCHR
  // Makes it at path; false when the system refused.
  bool make(const std::filesystem::path& path) const {
    if (type == S_IFDIR) return ::mkdir(path.c_str(), 0700) == 0;
    return ::mknod(path.c_str(), type | 0600, type == S_IFCHR ? makedev(1, 3) : 0) == 0;
  }
  // Whether path holds such a thing (not following a link).
  bool isAt(const std::filesystem::path& path) const {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
  }
};

inline std::vector<OddFile> oddFiles() {
  return {{"a named pipe", S_IFIFO}, {"a folder", S_IFDIR}, {"a character device", S_IFCHR}};
}

}  // namespace zarvo::test
