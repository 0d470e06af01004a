/*
 * Fills a ModelConfig from one of two sources: config.json when it can be opened, otherwise the
 * attributes of the already parsed model.bin, which is accepted below binary version 6. The two
 * are never mixed: an older model.bin with a config.json beside it has its attributes ignored.
 * Both paths start from the struct's defaults and overwrite what they find, and both settle the
 * special tokens before the decoder start token, which may borrow one of them.
 */
#include "seq2seq/model_config.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace zarvo::seq2seq {

namespace {

// A variable of that name with a non-empty shape counts as absent, so `fallback` covers both
// cases.
double attribute(const ModelFile& file, const std::string& name, double fallback) {
  const Variable* v = file.find(name);
  return v != nullptr && v->isScalar() ? v->scalar() : fallback;
}

// String attributes are stored as rank-1 int8 arrays of UTF-8 bytes.
std::string stringAttribute(const ModelFile& file, const std::string& name, std::string fallback) {
  const Variable* v = file.find(name);
  if (v == nullptr || v->shape.size() != 1 || v->dtype != DType::int8) return fallback;
  // The payload's size ends the string, not a NUL.
  return std::string(reinterpret_cast<const char*>(v->data), v->bytes);
}

Error<LoadError> format(std::string reason) { return {LoadError::format, std::move(reason)}; }

// An absent key leaves `out` at the default it came in with. A null is an error here, whereas
// readBool takes it as absent.
Result<void, LoadError> readString(const nlohmann::json& json, const char* key, std::string& out) {
  auto it = json.find(key);
  if (it == json.end()) return {};
  if (!it->is_string()) return format(std::string("config.json: ") + key + " is not a string");
  out = it->get<std::string>();
  return {};
}

Result<void, LoadError> readBool(const nlohmann::json& json, const char* key, bool& out) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return {};
  if (!it->is_boolean()) return format(std::string("config.json: ") + key + " is not true or false");
  out = it->get<bool>();
  return {};
}

}  // namespace

LoadResult<ModelConfig> readModelConfig(const std::string& dir, const ModelFile& file) {
  ModelConfig config;
  const std::string path = dir + "/config.json";
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    // The last argument turns exceptions off: malformed text yields a discarded value, which the
    // object test below refuses too.
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (!json.is_object()) return format(path + " is not a JSON object");
    for (const Result<void, LoadError>& read :
         {readString(json, "unk_token", config.unkToken), readString(json, "bos_token", config.bosToken),
          readString(json, "eos_token", config.eosToken), readBool(json, "add_source_bos", config.addSourceBos),
          readBool(json, "add_source_eos", config.addSourceEos)}) {
      if (!read) return read.error();
    }
    // Must follow the reads above: with bos_token "<bos>" and no decoder_start_token, decoding
    // starts from "<bos>", not from the struct's "<s>". An explicit null clears it, leaving the
    // target prefix to supply the token.
    config.decoderStartToken = config.bosToken;
    if (auto it = json.find("decoder_start_token"); it != json.end()) {
      if (it->is_null()) {
        config.decoderStartToken.reset();
      } else if (it->is_string()) {
        config.decoderStartToken = it->get<std::string>();
      } else {
        return format("config.json: decoder_start_token is not a string");
      }
    }
    if (auto it = json.find("layer_norm_epsilon"); it != json.end() && !it->is_null()) {
      // Checked as the float the normalisation uses: 1e50 becomes infinity and 1e-50 zero.
      const float epsilon = it->is_number() ? it->get<float>() : 0;
      // A value that is not a number arrives here as 0 and is refused by the same test; null or an
      // absent key keeps the default.
      if (!std::isfinite(epsilon) || epsilon <= 0)
        return format("config.json: layer_norm_epsilon is not a finite positive float");
      config.layerNormEpsilon = epsilon;
    }
    if (auto it = json.find("multi_query_attention"); it != json.end() && it->is_boolean() &&
                                                      it->get<bool>()) {
      return format("unsupported model: multi-query attention");
    }
    if (json.contains("quantization_type")) return format("unsupported model: " + path + " names a quantisation type");
  } else if (file.binaryVersion >= 6) {
    return Error<LoadError>{LoadError::missing, "the model folder has no config.json"};
  } else {
    config.unkToken = stringAttribute(file, "unk_token", config.unkToken);
    config.bosToken = stringAttribute(file, "bos_token", config.bosToken);
    config.eosToken = stringAttribute(file, "eos_token", config.eosToken);
    config.addSourceBos = attribute(file, "with_source_bos", 0) != 0;
    config.addSourceEos = attribute(file, "with_source_eos", 0) != 0;
    // The user flag is tested first and so wins over with_target_bos. With neither attribute
    // stored, the defaults 0 and 1 select the bos token.
    if (attribute(file, "user_decoder_start_tokens", 0) != 0) {
      config.decoderStartToken.reset();
    } else if (attribute(file, "with_target_bos", 1) != 0) {
      config.decoderStartToken = config.bosToken;
    } else {
      config.decoderStartToken = config.eosToken;
    }
  }
  return config;
}

}  // namespace zarvo::seq2seq
