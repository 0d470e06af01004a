// A read-only memory map of a whole file, released on destruction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "seq2seq/load_error.h"

namespace zarvo::seq2seq {

class MappedFile {
 public:
  // Maps `path`; the error `file` when it cannot be opened or mapped.
  static LoadResult<std::unique_ptr<MappedFile>> open(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::span<const uint8_t> bytes() const { return {data_, size_}; }
  // Drops the pages holding [p, p + n) from memory once their contents have been copied
  // elsewhere, so that loading a large model does not hold the file and its copy at once.
  void release(const uint8_t* p, size_t n) const;
  // Maps the pages holding [p, p + n) in one call, ahead of reading them, where the kernel can:
  // one page fault per page costs far more, above all on virtual machines.
  void populate(const uint8_t* p, size_t n) const;

 private:
  MappedFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  const uint8_t* data_;
  size_t size_;
};

}  // namespace zarvo::seq2seq
