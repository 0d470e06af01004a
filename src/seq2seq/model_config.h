// The model's tokens and flags: config.json (written from binary version 6), or for older files
// the attributes stored in model.bin.
#pragma once

#include <optional>
#include <string>

#include "seq2seq/load_error.h"
#include "seq2seq/model_file.h"

namespace zarvo::seq2seq {

struct ModelConfig {
  std::string unkToken = "<unk>";
  std::string bosToken = "<s>";
  std::string eosToken = "</s>";
  std::optional<std::string> decoderStartToken = "<s>";  // none: the target prefix supplies it
  bool addSourceBos = false;
  bool addSourceEos = false;
  float layerNormEpsilon = 1e-5f;
};

// Reads `<dir>/config.json` (required when file.binaryVersion >= 6: else the error `missing`) and
// the file's attributes; malformed or unsupported settings are the error `format`.
LoadResult<ModelConfig> readModelConfig(const std::string& dir, const ModelFile& file);

}  // namespace zarvo::seq2seq
