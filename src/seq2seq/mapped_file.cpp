/*
 * Opens a regular file read-only and maps the whole of it, keeping the descriptor open beside the
 * map. Callers look at the contents through the map, while read() turns a pointer into that map
 * back into a file offset and copies from the descriptor instead. The object owns both resources
 * until its destructor gives them back.
 */
#include "seq2seq/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zarvo::seq2seq {

LoadResult<std::unique_ptr<MappedFile>> MappedFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int openErrno = errno;
    return Error<LoadError>{openErrno == ENOENT ? LoadError::missing : LoadError::file,
                            "cannot open " + path + ": " + std::strerror(openErrno)};
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Error<LoadError>{LoadError::file, path + " is not a readable file"};
  }
  const auto size = static_cast<size_t>(st.st_size);
  // mmap refuses a length of zero, so an empty file gets a null pointer and size 0, and the
  // destructor skips munmap for it.
  if (size == 0) return std::unique_ptr<MappedFile>(new MappedFile(path, fd, nullptr, 0));
  void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) {
    const int mapErrno = errno;
    ::close(fd);
    return Error<LoadError>{LoadError::file, "cannot map " + path + ": " + std::strerror(mapErrno)};
  }
  madvise(p, size, MADV_SEQUENTIAL);
  return std::unique_ptr<MappedFile>(new MappedFile(path, fd, static_cast<const uint8_t*>(p), size));
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) munmap(const_cast<uint8_t*>(data_), size_);
  ::close(fd_);
}

LoadResult<void> MappedFile::read(const uint8_t* p, size_t n, uint8_t* out) const {
  auto offset = static_cast<off_t>(p - data_);
  while (n > 0) {
    // pread takes its own offset and leaves the descriptor's position alone, so concurrent reads
    // do not disturb each other. A short count just sends the loop round again for the rest.
    const ssize_t got = ::pread(fd_, out, n, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const std::string reason = got < 0 ? std::strerror(errno) : "the file is shorter than it was";
      return Error<LoadError>{LoadError::file, "cannot read " + path_ + ": " + reason};
    }
    out += got;
    offset += got;
    n -= static_cast<size_t>(got);
  }
  return {};
}

}  // namespace zarvo::seq2seq
