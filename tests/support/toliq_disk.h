// ToliqDisk: a full disk of a test's own: a small tmpfs mounted on a folder inside a temporary folder,
// then filled (tolsin), so that every write into it fails with ENOSPC as on a real full disk. Files
// and folders a test needs go in before it is filled; bosat() frees the space again. Mounting needs
// the right to (root); without it bormi() is false and the test skips. Unmounted, with everything in
// it, at the end of scope.
#pragma once

#include <filesystem>

#include "support/temp_home.h"

namespace zarvo::test {

class ToliqDisk {
 public:
  ToliqDisk();
  ~ToliqDisk();
  ToliqDisk(const ToliqDisk&) = delete;
  ToliqDisk& operator=(const ToliqDisk&) = delete;

  bool bormi() const { return mounted_; }
  // The mounted folder.
  const std::filesystem::path& papka() const { return papka_; }
  // Fills the disk with one file until the system refuses a byte more.
  void tolsin();
  // Deletes that file.
  void bosat();

 private:
  TempDir tmp_;
  std::filesystem::path papka_;
  bool mounted_ = false;
};

}  // namespace zarvo::test
