// A read-only memory map of a whole file, and the file kept open to read parts of it; both
// released on destruction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "seq2seq/load_error.h"

namespace zarvo::seq2seq {

class MappedFile {
 public:
  // Maps `path`; the error `missing` when it is not there, `file` when it cannot be opened or
  // mapped.
  static LoadResult<std::unique_ptr<MappedFile>> open(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::span<const uint8_t> bytes() const { return {data_, size_}; }
  // Copies the bytes the map holds at [p, p + n) (inside bytes()) into `out` by reading the file,
  // leaving the map's pages untouched: for a model's weights, mapping the pages costs several
  // times the copy (page faults, above all on virtual machines) and holds the file in this
  // process's memory beside its converted copy. The error `file` when the read fails or the file
  // has become shorter. Any thread.
  LoadResult<void> read(const uint8_t* p, size_t n, uint8_t* out) const;

 private:
  MappedFile(std::string path, int fd, const uint8_t* data, size_t size)
      : path_(std::move(path)), fd_(fd), data_(data), size_(size) {}
  std::string path_;
  int fd_;
  const uint8_t* data_;
  size_t size_;
};

}  // namespace zarvo::seq2seq
