/*
 * Mounts a 256 KiB tmpfs and fills it through one file, which bosat() can delete to free the
 * space.
 */
#include "support/toliq_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zarvo::test {

ToliqDisk::ToliqDisk() : papka_(tmp_.path() / "disk") {
  std::filesystem::create_directory(papka_);
  mounted_ = ::mount("tmpfs", papka_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") == 0;
}

ToliqDisk::~ToliqDisk() {
  // A lazy unmount works even while files there are open, and it comes before tmp_ removes the
  // parent folder.
  if (mounted_) ::umount2(papka_.c_str(), MNT_DETACH);
}

void ToliqDisk::tolsin() {
  const int fd = ::open((papka_ / ".toldiruvchi").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string blok(4096, 'x');
  while (::write(fd, blok.data(), blok.size()) > 0) {
  }
  // The last pages of a partly written block.
  while (::write(fd, blok.data(), 1) > 0) {
  }
  ::close(fd);
}

void ToliqDisk::bosat() { ::unlink((papka_ / ".toldiruvchi").c_str()); }

}  // namespace zarvo::test
