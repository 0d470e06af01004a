// Runs a fuzz target's entry point once on each input named on the command line: a file, or every
// regular file below a folder (in name order). After "--pack", each argument is a folder whose
// subfolders are inputs of targets that read a whole folder: every regular file of a subfolder,
// in name order, packed as its name, "\n", its size in decimal, "\n" and its bytes.
// This is how the seed corpus and the known-bad inputs
// replay as an ordinary test in a build without libFuzzer. A crash, an abort or a sanitizer report
// fails the run; a missing path or an empty set of inputs is an error too, so that a corpus that
// went missing does not pass quietly.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

struct Input {
  fs::path path;
  bool packed = false;  // a folder to pack, not a file
};

bool readFile(const fs::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.eof() || !in.fail();
}

bool pack(const fs::path& folder, std::vector<uint8_t>& bytes) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  if (ec) return false;
  std::sort(files.begin(), files.end());
  bytes.clear();
  for (const auto& file : files) {
    std::vector<uint8_t> body;
    if (!readFile(file, body)) return false;
    const std::string head = file.filename().string() + "\n" + std::to_string(body.size()) + "\n";
    bytes.insert(bytes.end(), head.begin(), head.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
  }
  return true;
}

bool collectFolders(const fs::path& path, std::vector<Input>& out) {
  std::error_code ec;
  std::vector<fs::path> found;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) found.push_back(it->path());
  }
  if (ec || found.empty()) return false;
  std::sort(found.begin(), found.end());
  for (const auto& folder : found) out.push_back({folder, true});
  return true;
}

bool collect(const fs::path& path, std::vector<Input>& out) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    out.push_back({path});
    return true;
  }
  if (!fs::is_directory(path, ec)) return false;
  std::vector<fs::path> found;
  for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) found.push_back(it->path());
  }
  if (ec) return false;
  std::sort(found.begin(), found.end());
  for (const auto& file : found) out.push_back({file});
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Input> inputs;
  bool packing = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--pack") {
      packing = true;
      continue;
    }
    if (!(packing ? collectFolders(argv[i], inputs) : collect(argv[i], inputs))) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 2;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs\n");
    return 2;
  }
  for (const auto& [path, packed] : inputs) {
    std::vector<uint8_t> bytes;
    if (!(packed ? pack(path, bytes) : readFile(path, bytes))) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 2;
    }
    std::fprintf(stderr, "%s (%zu bytes%s)\n", path.c_str(), bytes.size(), packed ? ", packed" : "");
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
  return 0;
}
