// Standard error captured into a file for a while, and read back; a child process started
// meanwhile writes there too.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/atomic_file.h"
#include "support/temp_home.h"

namespace zarvo::test {

// Captures what is written to standard error from construction until finish().
class StderrCapture {
 public:
  StderrCapture() : file_(dir_.path() / "stderr") {
    fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  std::string finish() {
    fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    return readWholeFile(file_).value_or("");
  }

 private:
  TempDir dir_;
  std::filesystem::path file_;
  int saved_;
};

}  // namespace zarvo::test
