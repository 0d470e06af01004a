/*
 * Loads a token list into one block of text with offsets, then builds a hash index over it for
 * lookups by string. The tokens come from a JSON array parsed as a stream or from the lines of a
 * text file, and both routes append through add(). finish() must run after the last of these and
 * before any find() or id(), because it sizes the index for the final count and settles the
 * unknown token's id.
 */
#include "seq2seq/vocabulary.h"

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

namespace zarvo::seq2seq {

namespace {

// Opening at the end makes tellg() give the size. An empty file yields an empty string, not a
// failure; nullopt means the file could not be opened or read in full.
std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::string text(static_cast<size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(text.data(), size)) return std::nullopt;
  return text;
}

// Accepts exactly one array of strings and hands each string over as it is parsed, so that no
// document tree of the whole list is built.
class TokenList : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit TokenList(std::function<void(std::string_view)> add) : add_(std::move(add)) {}
  bool complete() const { return done_; }

  // Returning false from a handler stops the parse and makes sax_parse() return false.
  bool null() override { return false; }
  bool boolean(bool) override { return false; }
  bool number_integer(number_integer_t) override { return false; }
  bool number_unsigned(number_unsigned_t) override { return false; }
  bool number_float(number_float_t, const string_t&) override { return false; }
  bool string(string_t& value) override {
    if (!inside_) return false;
    add_(value);
    return true;
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return false; }
  bool key(string_t&) override { return false; }
  bool end_object() override { return false; }
  bool start_array(std::size_t) override {
    // Refuses a nested array; strings are accepted only between the outer brackets.
    if (inside_ || done_) return false;
    inside_ = true;
    return true;
  }
  bool end_array() override {
    inside_ = false;
    done_ = true;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  std::function<void(std::string_view)> add_;
  bool inside_ = false;
  bool done_ = false;
};

}  // namespace

// Offsets start with a 0 and gain one end per token: "ab" then "c" gives 0, 2, 3, so token 1 spans
// bytes 2 to 3.
void Vocabulary::add(std::string_view token) {
  text_.append(token);
  offsets_.push_back(text_.size());
}

// Linear probing: a taken slot sends the search to the next one, and the mask wraps it round. A
// repeated string gets no slot, though its id still works in token().
void Vocabulary::index(int32_t id) {
  const size_t mask = slots_.size() - 1;
  const std::string_view t = token(id);
  for (size_t i = std::hash<std::string_view>()(t) & mask;; i = (i + 1) & mask) {
    if (slots_[i] < 0) {
      slots_[i] = id;
      return;
    }
    if (token(slots_[i]) == t) return;  // the first occurrence keeps the string
  }
}

void Vocabulary::finish(const std::string& unkToken) {
  size_t capacity = 2;
  while (capacity < 2 * (size() + 1)) capacity *= 2;
  slots_.assign(capacity, -1);
  for (size_t i = 0; i < size(); ++i) index(static_cast<int32_t>(i));
  if (!find(unkToken)) {
    add(unkToken);
    index(static_cast<int32_t>(size() - 1));
  }
  unk_ = *find(unkToken);
}

LoadResult<Vocabulary> Vocabulary::read(const std::string& dir, const std::string& stem, const std::string& unkToken) {
  Vocabulary v;
  const std::string jsonPath = dir + "/" + stem + ".json";
  // A JSON file that opens but is malformed is an error; the text file is tried only when the JSON
  // file could not be read.
  if (auto text = readFile(jsonPath)) {
    TokenList list([&v](std::string_view token) { v.add(token); });
    if (!nlohmann::json::sax_parse(*text, &list) || !list.complete())
      return Error<LoadError>{LoadError::format, jsonPath + " is not a JSON array of strings"};
  } else if (auto text = readFile(dir + "/" + stem + ".txt")) {
    // Lines end at "\n"; a final newline adds no empty token.
    std::vector<std::string_view> lines;
    const std::string_view all(*text);
    // An empty line in the middle is a token of its own, which keeps later ids equal to their line
    // positions: "a\n\nb\n" gives "a", "" and "b".
    for (size_t start = 0; start < all.size();) {
      size_t end = all.find('\n', start);
      if (end == std::string_view::npos) end = all.size();
      lines.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    bool allCarriage = !lines.empty();
    // One line without a carriage return, even an empty one, keeps them all as part of the tokens.
    for (std::string_view line : lines) allCarriage = allCarriage && !line.empty() && line.back() == '\r';
    for (std::string_view line : lines) v.add(allCarriage ? line.substr(0, line.size() - 1) : line);
  } else {
    return Error<LoadError>{LoadError::missing, "the model folder has no " + stem + ".json nor " + stem + ".txt"};
  }
  v.finish(unkToken);
  return v;
}

int Vocabulary::id(std::string_view token) const { return find(token).value_or(unk_); }

// Follows the same probe path as index(). Slots are never cleared one by one, so the first empty
// slot proves the token absent.
std::optional<int> Vocabulary::find(std::string_view token) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = std::hash<std::string_view>()(token) & mask; slots_[i] >= 0; i = (i + 1) & mask) {
    if (this->token(slots_[i]) == token) return slots_[i];
  }
  return std::nullopt;
}

}  // namespace zarvo::seq2seq
