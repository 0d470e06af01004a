// The speech-model store: which model file the system expects, where usable copies lie among the
// folders it is given, and the two file functions the download needs. It keeps no state beyond
// those folders: every question reads the file system again. All functions are safe on any thread;
// faylSha256 reads the whole file and must not run on the main thread. Nothing here reports an
// error: an unreadable file is simply absent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarvo {

struct MalumModel {
  std::string fayl;    // file name
  std::int64_t hajm;   // exact size in bytes
  std::string sha256;  // 64 lower-case hex digits of the whole file
  std::string tur;     // quantisation type, for information
  bool operator==(const MalumModel&) const = default;
};

namespace ModelTanlov {

using Path = std::filesystem::path;
using Hajmi = std::function<std::optional<std::int64_t>(const Path&)>;

// "ggml-rurizide.bin", 823,369,796 bytes, "q8_0"; the digest comes from the build configuration.
const MalumModel& joriy();
const std::vector<MalumModel>& malum();

// folder / model.fayl for each folder, in order, kept when hajmi gives exactly model.hajm.
std::vector<Path> nomzodlar(const std::vector<Path>& papkalar, const Hajmi& hajmi,
                            const MalumModel& model = joriy());

// The SHA-256 of the file in lower-case hex, read in 4 MiB pieces; nullopt when it cannot be read.
std::optional<std::string> faylSha256(const Path& url);

// The size of a regular file, not following a final symbolic link; nullopt for anything else.
std::optional<std::int64_t> faylHajmi(const Path& url);

}  // namespace ModelTanlov

class ModelStore {
 public:
  using Path = std::filesystem::path;

  // The model's path on the download host; main joins it to the host the build names.
  static constexpr const char* yol = "/v1.0/ggml-rurizide.bin";
  static std::int64_t expectedBytes();

  // papkalar: the folders searched, in order (the application's: per-user models, system models,
  // the resources folder, the legacy ~/vumra-stt/models); a finished download lands in the first.
  explicit ModelStore(std::vector<Path> papkalar) : papkalar_(std::move(papkalar)) {}

  // Where a finished download is placed (the model file in the first folder) and its partial file
  // beside it (".part").
  Path downloadedURL() const;
  Path partURL() const;
  // Paths of the usable model files, in search order.
  std::vector<std::string> nomzodlar() const;
  std::optional<std::string> existingPath() const;
  bool isReady() const;

 private:
  std::vector<Path> papkalar_;
};

}  // namespace zarvo
