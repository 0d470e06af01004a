/*
 * Finds the model by name and exact size among the given folders and hashes files for the
 * download's check. existingPath() and isReady() both rest on the candidate list, which takes its
 * sizes from faylHajmi(), so a symbolic link in the file's place or a file of another size does
 * not count as a model. The digest is not consulted there.
 */
#include "model/model_store.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace zarvo {

namespace ModelTanlov {

const MalumModel& joriy() {
  static const MalumModel model{"ggml-rurizide.bin", 823'369'796, ZARVO_MODEL_SHA256, "q8_0"};
  return model;
}

const std::vector<MalumModel>& malum() {
  static const std::vector<MalumModel> list{joriy()};
  return list;
}

std::vector<Path> nomzodlar(const std::vector<Path>& papkalar, const Hajmi& hajmi, const MalumModel& model) {
  std::vector<Path> out;
  for (const auto& folder : papkalar) {
    Path file = folder / model.fayl;
    if (auto size = hajmi(file); size && *size == model.hajm) out.push_back(std::move(file));
  }
  return out;
}

std::optional<std::string> faylSha256(const Path& url) {
  constexpr std::size_t kBolak = 4'194'304;
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(url.c_str(), "rb"), &std::fclose);
  if (!f) return std::nullopt;
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<unsigned char> buf(kBolak);
  for (;;) {
    std::size_t got = std::fread(buf.data(), 1, buf.size(), f.get());
    if (got > 0) crypto_hash_sha256_update(&state, buf.data(), got);
    // A short read means the end or an error, and ferror() tells them apart. A file of exactly
    // 4,194,304 bytes takes a second read, which returns 0 and ends the loop.
    if (got < buf.size()) {
      if (std::ferror(f.get())) return std::nullopt;
      break;
    }
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  std::string hex;
  // Two digits and the terminator that snprintf writes.
  char two[3];
  for (unsigned char b : digest) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

std::optional<std::int64_t> faylHajmi(const Path& url) {
  struct stat st;
  if (::lstat(url.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(st.st_size);
}

}  // namespace ModelTanlov

std::int64_t ModelStore::expectedBytes() { return ModelTanlov::joriy().hajm; }

ModelStore::Path ModelStore::downloadedURL() const {
  // Without folders there is no place for a download, and the result is an empty path.
  return papkalar_.empty() ? Path() : papkalar_.front() / ModelTanlov::joriy().fayl;
}

ModelStore::Path ModelStore::partURL() const {
  Path p = downloadedURL();
  // Appends to the file name without a separator, giving "ggml-rurizide.bin.part".
  p += ".part";
  return p;
}

std::vector<std::string> ModelStore::nomzodlar() const {
  std::vector<std::string> out;
  for (const auto& p : ModelTanlov::nomzodlar(papkalar_, ModelTanlov::faylHajmi)) out.push_back(p.string());
  return out;
}

std::optional<std::string> ModelStore::existingPath() const {
  auto all = nomzodlar();
  if (all.empty()) return std::nullopt;
  // The earliest folder with a matching file wins.
  return all.front();
}

bool ModelStore::isReady() const { return !nomzodlar().empty(); }

}  // namespace zarvo
