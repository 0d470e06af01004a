// The variables of a CTranslate2 model.bin (binary versions 1 to 6), read in place from its bytes.
//
// The file is little-endian and sequential: a header, the variable records (name, shape, dtype,
// payload) and, from version 3, aliases. Every count and size in it is checked against the bytes
// actually present before it is used, so a damaged or hostile file yields an error, never a crash
// or an allocation sized by the file. Version 1 names are mapped to today's names. A name given
// twice, by a variable or an alias, is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "seq2seq/load_error.h"

namespace zarvo::seq2seq {

enum class DType : uint8_t { float32 = 0, int8 = 1, int16 = 2, int32 = 3, float16 = 4, bfloat16 = 5 };

size_t dtypeSize(DType type);

struct Variable {
  std::vector<uint32_t> shape;    // empty for a scalar attribute
  DType dtype = DType::float32;
  const uint8_t* data = nullptr;  // points into the file's bytes; not aligned
  size_t bytes = 0;

  size_t elements() const { return dtypeSize(dtype) == 0 ? 0 : bytes / dtypeSize(dtype); }
  bool isScalar() const { return shape.empty(); }
  // The scalar's value converted to double (any integer or float dtype).
  double scalar() const;
  // Element i converted to float (any dtype); i < elements().
  float at(size_t i) const;
};

struct ModelFile {
  uint32_t binaryVersion = 0;
  std::string specName;
  uint32_t specRevision = 1;
  // Aliases appear as further names for the same Variable (same data pointer).
  std::map<std::string, Variable> variables;

  const Variable* find(const std::string& name) const;
};

// Parses `bytes`; anything malformed or unsupported is the error `format`.
LoadResult<ModelFile> parseModelFile(std::span<const uint8_t> bytes);

}  // namespace zarvo::seq2seq
