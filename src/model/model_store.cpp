#include "model/model_store.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "core/yollar.h"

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
    if (got < buf.size()) {
      if (std::ferror(f.get())) return std::nullopt;
      break;
    }
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  std::string hex;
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

namespace ModelStore {

Path downloadedURL() { return Yollar::model(); }

Path partURL() {
  Path p = Yollar::model();
  p += ".part";
  return p;
}

std::int64_t expectedBytes() { return ModelTanlov::joriy().hajm; }

std::vector<Path> papkalar() {
  std::vector<Path> folders{Yollar::foydalanuvchiModellari(), Yollar::tizimModellari()};
  if (Path res = Yollar::resurslar(); !res.empty()) folders.push_back(std::move(res));
  folders.push_back(Yollar::eskiModellar());
  return folders;
}

std::vector<std::string> nomzodlar() {
  std::vector<std::string> out;
  for (const auto& p : ModelTanlov::nomzodlar(papkalar(), ModelTanlov::faylHajmi)) out.push_back(p.string());
  return out;
}

std::optional<std::string> existingPath() {
  auto all = nomzodlar();
  if (all.empty()) return std::nullopt;
  return all.front();
}

bool isReady() { return !nomzodlar().empty(); }

}  // namespace ModelStore

}  // namespace zarvo
