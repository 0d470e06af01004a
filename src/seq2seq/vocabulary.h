// A token list read from a model folder: id = position, string lookups return the first
// occurrence, unknown strings map to the unknown token (appended when the list lacks it).
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zarvo::seq2seq {

class Vocabulary {
 public:
  // Reads `<dir>/<stem>.json` (a JSON array of strings) or, failing that, `<dir>/<stem>.txt`
  // (one token per line; carriage returns are dropped only when every line has one).
  // Returns nothing without error when neither file exists; sets *error when one is malformed.
  static std::optional<Vocabulary> read(const std::string& dir, const std::string& stem,
                                        const std::string& unkToken, std::string* error);
  explicit Vocabulary(std::vector<std::string> tokens, const std::string& unkToken);

  size_t size() const { return tokens_.size(); }
  int id(const std::string& token) const;   // the unknown token's id when absent
  std::optional<int> find(const std::string& token) const;
  const std::string& token(int id) const { return tokens_[static_cast<size_t>(id)]; }

 private:
  std::vector<std::string> tokens_;
  std::unordered_map<std::string, int> ids_;
  int unk_ = 0;
};

}  // namespace zarvo::seq2seq
