// A whole translation-model folder: config.json, the vocabularies and model.bin are read, the
// weights loaded and, when the folder is accepted, one sentence translated. A refused folder comes
// with a reason; an accepted one translates without a crash, within the decoding limit.
//
// The input packs the folder's files one after another, each as its name, a newline, its size in
// decimal, a newline and then that many bytes; packing a folder by hand:
//   for f in *; do printf '%s\n%d\n' "$f" "$(stat -c %s "$f")"; cat "$f"; done > seed
// Only the names the loader reads are written; a short last file takes what is left.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_home.h"
#include "seq2seq/model.h"

namespace {

bool line(std::string_view& in, std::string_view& out) {
  const auto end = in.find('\n');
  if (end == std::string_view::npos) return false;
  out = in.substr(0, end);
  in.remove_prefix(end + 1);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarvo::seq2seq;
  namespace fs = std::filesystem;
  static const std::set<std::string_view> kNames = {
      "config.json",           "model.bin",
      "shared_vocabulary.json", "shared_vocabulary.txt",
      "source_vocabulary.json", "source_vocabulary.txt",
      "target_vocabulary.json", "target_vocabulary.txt"};
  const fs::path dir = fuzzHome() / "model";
  fs::remove_all(dir);
  fs::create_directories(dir);

  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string_view name, digits;
  while (line(in, name) && line(in, digits)) {
    size_t length = 0;
    for (char c : digits.substr(0, 9)) length = c >= '0' && c <= '9' ? length * 10 + (c - '0') : length;
    const std::string_view body = in.substr(0, length);
    in.remove_prefix(body.size());
    if (!kNames.count(name)) continue;
    std::ofstream(dir / std::string(name), std::ios::binary | std::ios::trunc)
        .write(body.data(), static_cast<std::streamsize>(body.size()));
  }

  auto loaded = Model::load(dir.string(), Compute::int8, 1);
  if (!loaded) {
    FUZZ_CHECK(!loaded.error().text.empty());
    return 0;
  }
  const auto& model = loaded.value();
  Options options;
  options.beam_size = 2;
  options.max_input_length = 16;
  options.max_decoding_length = 8;
  options.return_scores = true;
  const std::vector<std::string> prefix = {"uzn_Latn"};
  // The documented refusals (positions beyond the stored table, no start token) come back as
  // errors; nothing is thrown.
  const auto h = model->translate({"eng_Latn", "a", "b", "</s>"}, prefix, options);
  if (h) FUZZ_CHECK(h->tokens.size() <= prefix.size() + 1 + static_cast<size_t>(options.max_decoding_length));
  return 0;
}
