// FileLock: an exclusive flock() on a lock file, held for the object's life, that serialises a
// read-modify-write of a file shared with other processes (a second copy starting, a helper).
// The lock file is created (mode 0600) when missing and never removed: removing it would let two
// processes lock two different files of the same name. When it cannot be opened or locked the
// object holds nothing, held() is false and the caller goes on unserialised. Blocking; any thread.
#pragma once

#include <filesystem>

namespace zarvo {

class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& lockFile);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace zarvo
