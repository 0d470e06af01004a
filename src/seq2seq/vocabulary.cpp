#include "seq2seq/vocabulary.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace zarvo::seq2seq {

namespace {

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  bool allCarriage = !lines.empty();
  for (const auto& line : lines) allCarriage = allCarriage && !line.empty() && line.back() == '\r';
  if (allCarriage) {
    for (auto& line : lines) line.pop_back();
  }
  return lines;
}

}  // namespace

Vocabulary::Vocabulary(std::vector<std::string> tokens, const std::string& unkToken)
    : tokens_(std::move(tokens)) {
  ids_.reserve(tokens_.size() + 1);
  for (size_t i = 0; i < tokens_.size(); ++i) ids_.emplace(tokens_[i], static_cast<int>(i));
  if (ids_.find(unkToken) == ids_.end()) {
    ids_.emplace(unkToken, static_cast<int>(tokens_.size()));
    tokens_.push_back(unkToken);
  }
  unk_ = ids_.at(unkToken);
}

std::optional<Vocabulary> Vocabulary::read(const std::string& dir, const std::string& stem,
                                           const std::string& unkToken, std::string* error) {
  const std::string jsonPath = dir + "/" + stem + ".json";
  if (auto text = readFile(jsonPath)) {
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_array()) {
      *error = jsonPath + " is not a JSON array of tokens";
      return std::nullopt;
    }
    std::vector<std::string> tokens;
    for (const auto& item : json) {
      if (!item.is_string()) {
        *error = jsonPath + " holds an entry that is not a string";
        return std::nullopt;
      }
      tokens.push_back(item.get<std::string>());
    }
    return Vocabulary(std::move(tokens), unkToken);
  }
  if (auto text = readFile(dir + "/" + stem + ".txt")) {
    return Vocabulary(splitLines(*text), unkToken);
  }
  return std::nullopt;
}

int Vocabulary::id(const std::string& token) const {
  auto it = ids_.find(token);
  return it == ids_.end() ? unk_ : it->second;
}

std::optional<int> Vocabulary::find(const std::string& token) const {
  auto it = ids_.find(token);
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

}  // namespace zarvo::seq2seq
