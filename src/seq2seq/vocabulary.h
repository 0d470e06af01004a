// A token list read from a model folder: id = position, string lookups return the first
// occurrence, unknown strings map to the unknown token (appended when the list lacks it).
// Stored compactly (one block of text, offsets and an open-addressing index of ids), since an
// NLLB vocabulary has 256,206 tokens and its memory counts against the model's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seq2seq/load_error.h"

namespace zarvo::seq2seq {

class Vocabulary {
 public:
  // Reads `<dir>/<stem>.json` (a JSON array of strings) or, failing that, `<dir>/<stem>.txt`
  // (one token per line; carriage returns are dropped only when every line has one).
  // The error `missing` when neither file exists, `format` when the JSON list is malformed.
  static LoadResult<Vocabulary> read(const std::string& dir, const std::string& stem, const std::string& unkToken);

  size_t size() const { return offsets_.size() - 1; }
  int id(std::string_view token) const;  // the unknown token's id when absent
  std::optional<int> find(std::string_view token) const;
  std::string_view token(int id) const {
    const auto i = static_cast<size_t>(id);
    return std::string_view(text_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
  }

 private:
  Vocabulary() = default;
  void add(std::string_view token);
  // Builds the index and appends the unknown token when missing.
  void finish(const std::string& unkToken);
  void index(int32_t id);

  std::string text_;
  std::vector<size_t> offsets_{0};
  std::vector<int32_t> slots_;  // ids by hash, -1 where empty; a power of two, at most half full
  int unk_ = 0;
};

}  // namespace zarvo::seq2seq
