// fuzzHome(): a temporary folder made at first use, set as HOME and every XDG base folder so that
// a reader that logs or moves a damaged file aside never touches the user's own files while
// fuzzing. It is made in $TMPDIR when that is set, else in /dev/shm when the machine has that
// memory-backed folder (the files the targets write each run then never wait for a disk), else in
// the usual temporary folder. The folder belongs to one static object and is removed by its destructor when the
// process exits normally; a process that crashed leaves its folder behind, so the first use also
// removes the folders of this pattern whose process (named in the folder's name) is gone.
// Call it before the reader runs.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz_check.h"

namespace zarvo_fuzz {

class FuzzHome {
 public:
  FuzzHome() {
    const std::filesystem::path tmp = base();
    sweepDeadHomes(tmp);
    std::string pattern = (tmp / (prefix() + std::to_string(getpid()) + ".XXXXXX")).string();
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    path_ = pattern;
    setenv("HOME", path_.c_str(), 1);
    for (const char* xdg : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
      setenv(xdg, (path_ / xdg).c_str(), 1);
    }
  }
  ~FuzzHome() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  FuzzHome(const FuzzHome&) = delete;
  FuzzHome& operator=(const FuzzHome&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  static std::string prefix() { return "zarvo-fuzz-"; }

  static std::filesystem::path base() {
    const char* tmpdir = ::getenv("TMPDIR");
    if ((tmpdir == nullptr || *tmpdir == '\0') && ::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
  }

  // Only folders named exactly "zarvo-fuzz-<pid>.XXXXXX", owned by this user, whose pid is gone.
  static void sweepDeadHomes(const std::filesystem::path& tmp) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.rfind(prefix(), 0) != 0 || !it->is_directory(ec) || it->is_symlink(ec)) continue;
      const std::string rest = name.substr(prefix().size());
      const auto dot = rest.find('.');
      if (dot == 0 || dot == std::string::npos || dot > 9 || rest.size() - dot != 7 ||
          rest.find_first_not_of("0123456789") != dot) {
        continue;
      }
      const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dot)));
      struct stat st {};
      if (lstat(it->path().c_str(), &st) != 0 || st.st_uid != geteuid()) continue;
      if (kill(pid, 0) == 0 || errno != ESRCH) continue;
      std::filesystem::remove_all(it->path(), ec);
      ec.clear();
    }
  }

  std::filesystem::path path_;
};

}  // namespace zarvo_fuzz

inline const std::filesystem::path& fuzzHome() {
  static const zarvo_fuzz::FuzzHome home;
  return home.path();
}
