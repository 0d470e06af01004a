/*
 * Turns the bytes of model.bin into a map of named variables whose data pointers refer to those
 * same bytes, so the buffer must outlive the ModelFile and all copies of its variables. Parsing is
 * one forward pass of a bounds-checked Cursor: header, variable records, then aliases resolved
 * against the variables gathered so far. A failed read returns false up to parseModelFile, which
 * reports the recorded reason or, without one, the offset where the bytes ran out.
 */
#include "seq2seq/model_file.h"

#include <cstring>
#include <limits>

#include "seq2seq/numbers.h"

namespace zarvo::seq2seq {

size_t dtypeSize(DType type) {
  switch (type) {
    case DType::float32: return 4;
    case DType::int8: return 1;
    case DType::int16: return 2;
    case DType::int32: return 4;
    case DType::float16: return 2;
    case DType::bfloat16: return 2;
  }
  // Reached for a value outside the enumerators; elements() tests for this 0 before dividing.
  return 0;
}

// Payloads have no alignment, hence the byte-wise loads. Integers come back as stored, with no
// quantisation scale applied. The index is not checked here.
float Variable::at(size_t i) const {
  const uint8_t* p = data + i * dtypeSize(dtype);
  switch (dtype) {
    case DType::float32: return loadF32(p);
    case DType::int8: return static_cast<float>(static_cast<int8_t>(*p));
    case DType::int16: return static_cast<float>(loadI16(p));
    case DType::int32: return static_cast<float>(loadI32(p));
    case DType::float16: return halfToFloat(loadU16(p));
    case DType::bfloat16: return bfloatToFloat(loadU16(p));
  }
  return 0;
}

double Variable::scalar() const {
  // Read directly because a float holds integers exactly just up to 2^24: 16777217 would come back
  // from at() as 16777216.
  if (dtype == DType::int32) return loadI32(data);
  return at(0);
}

const Variable* ModelFile::find(const std::string& name) const {
  auto it = variables.find(name);
  return it == variables.end() ? nullptr : &it->second;
}

namespace {

// Invariant: pos_ never passes the end, because each read compares its size with left() before
// advancing; left() therefore cannot wrap around. A string may fail after its length was consumed,
// so a failed read must end the parse.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool u8(uint8_t& v) {
    if (left() < 1) return false;
    v = bytes_[pos_++];
    return true;
  }
  bool u16(uint16_t& v) {
    if (left() < 2) return false;
    v = loadU16(bytes_.data() + pos_);
    pos_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (left() < 4) return false;
    v = loadU32(bytes_.data() + pos_);
    pos_ += 4;
    return true;
  }
  // A u16 length that counts a terminating NUL, then that many bytes.
  bool string(std::string& s) {
    uint16_t length = 0;
    if (!u16(length)) return false;
    // Refused before the `length - 1` below, which would turn 0 into a huge size. A stored length
    // of 6 yields 5 characters.
    if (length == 0) return fail("model.bin holds a string of length 0");
    if (left() < length) return false;
    s.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length - 1);
    pos_ += length;
    return true;
  }
  // Hands out a pointer into the span instead of copying, so a large payload costs no memory.
  bool take(size_t n, const uint8_t*& p) {
    if (left() < n) return false;
    p = bytes_.data() + pos_;
    pos_ += n;
    return true;
  }
  size_t left() const { return bytes_.size() - pos_; }
  size_t offset() const { return pos_; }

  // Keeps the first reason a read was refused; false.
  bool fail(const std::string& reason) {
    if (reason_.empty()) reason_ = reason;
    return false;
  }
  // Empty when every failed read ran out of bytes.
  const std::string& reason() const { return reason_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  std::string reason_;
};

void replaceFirst(std::string& s, const std::string& from, const std::string& to) {
  auto at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
}

// Version 1 files carry the names of the training toolkit; these are today's names for them.
std::string mapVersion1Name(std::string name) {
  // Order matters: "conv1d_" goes before "conv1d", or "conv1d_1" would become "linear_0_1". For
  // example, "transformer/encoder/layer_0/multi_head/conv1d_1/kernel:0" ends as
  // "encoder/layer_0/self_attention/linear_1/weight".
  static const char* const kSteps[][2] = {
      {"transformer/", ""}, {":0", ""},           {"w_embs", "embeddings/weight"},
      {"kernel", "weight"}, {"LayerNorm", "layer_norm"}, {"dense", "projection"},
      {"conv1d_", "linear_"}, {"conv1d", "linear_0"}};
  for (const auto& step : kSteps) replaceFirst(name, step[0], step[1]);
  if (name.find("encoder") != std::string::npos) {
    replaceFirst(name, "multi_head", "self_attention");
  } else {
    // The longer name goes first because it contains the shorter one; the other way round would
    // leave "masked_attention".
    replaceFirst(name, "masked_multi_head", "self_attention");
    replaceFirst(name, "multi_head", "attention");
  }
  return name;
}

bool readVariable(Cursor& in, uint32_t version, std::string& name, Variable& var) {
  if (!in.string(name)) return false;
  uint8_t rank = 0;
  if (!in.u8(rank)) return false;
  uint64_t count = 1;
  for (int i = 0; i < rank; ++i) {
    uint32_t dim = 0;
    if (!in.u32(dim)) return false;
    var.shape.push_back(dim);
    count *= dim;
    // Tested after each factor, so both operands stay below 2^32 and the 64-bit product cannot
    // overflow. A 65536 x 65536 shape gives 2^32 and is refused.
    if (count > std::numeric_limits<uint32_t>::max()) {
      return in.fail("variable " + name + " has a shape too large for its format");
    }
  }
  uint64_t bytes = 0;
  if (version >= 4) {
    uint8_t id = 0;
    uint32_t size = 0;
    if (!in.u8(id) || !in.u32(size)) return false;
    // Must precede the cast, so that dtype holds one of the enumerators 0 to 5.
    if (id > static_cast<uint8_t>(DType::bfloat16)) {
      return in.fail("variable " + name + " has an unknown data type " + std::to_string(id));
    }
    var.dtype = static_cast<DType>(id);
    bytes = size;
  } else {
    uint8_t itemSize = 0;
    uint32_t elements = 0;
    if (!in.u8(itemSize) || !in.u32(elements)) return false;
    // Records before version 4 give just an item size, so 4 bytes are read as float32 and 2 as
    // int16.
    switch (itemSize) {
      case 4: var.dtype = DType::float32; break;
      case 2: var.dtype = DType::int16; break;
      case 1: var.dtype = DType::int8; break;
      default:
        return in.fail("variable " + name + " has an unknown item size " + std::to_string(itemSize));
    }
    bytes = uint64_t{elements} * itemSize;
  }
  // Ties the payload to the shape: a 2 x 3 float32 variable must have 24 bytes. Afterwards
  // elements() equals the product of the dimensions, 1 for a scalar, so indexing within the shape
  // stays inside the payload.
  if (bytes != count * dtypeSize(var.dtype)) {
    return in.fail("variable " + name + " has an invalid payload size");
  }
  var.bytes = static_cast<size_t>(bytes);
  return in.take(var.bytes, var.data);
}

}  // namespace

LoadResult<ModelFile> parseModelFile(std::span<const uint8_t> bytes) {
  Cursor in(bytes);
  ModelFile file;
  auto format = [](std::string reason) { return Error<LoadError>{LoadError::format, std::move(reason)}; };
  auto truncated = [&] {
    return format(in.reason().empty() ? "model.bin ends early (at byte " + std::to_string(in.offset()) + ")"
                                      : in.reason());
  };
  if (!in.u32(file.binaryVersion)) return truncated();
  if (file.binaryVersion < 1 || file.binaryVersion > 6)
    return format("unsupported model binary version " + std::to_string(file.binaryVersion));
  if (file.binaryVersion >= 2) {
    if (!in.string(file.specName) || !in.u32(file.specRevision)) return truncated();
  }
  uint32_t count = 0;
  if (!in.u32(count)) return truncated();
  // `count` bounds the loop but reserves nothing; an inflated one ends in a failed read.
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    Variable var;
    if (!readVariable(in, file.binaryVersion, name, var)) return truncated();
    // Tests the spec revision, not the binary version. Version 1 files store no revision and keep
    // the default 1; a later file that stores 1 is mapped too. Mapping comes before insertion, so
    // two names that become equal are caught as duplicates.
    if (file.specRevision == 1) name = mapVersion1Name(name);
    if (!file.variables.emplace(name, std::move(var)).second)
      return format("model.bin holds variable " + name + " twice");
  }
  if (file.binaryVersion >= 3) {
    uint32_t aliases = 0;
    if (!in.u32(aliases)) return truncated();
    for (uint32_t i = 0; i < aliases; ++i) {
      std::string alias, target;
      if (!in.string(alias) || !in.string(target)) return truncated();
      // The quantisation scale of an aliased weight exists only under the target's name. An alias
      // never replaces a variable: the file would hold two values for one name.
      for (const char* suffix : {"", "_scale", "_zero"}) {
        const Variable* found = file.find(target + suffix);
        if (found == nullptr) continue;
        // Copies the shape and the pointer, not the payload. Aliasing "a" to "b" when "b" and
        // "b_scale" exist adds "a" and "a_scale".
        if (!file.variables.emplace(alias + suffix, Variable(*found)).second)
          return format("model.bin holds alias " + alias + suffix + ", the name of another variable");
      }
    }
  }
  return file;
}

}  // namespace zarvo::seq2seq
