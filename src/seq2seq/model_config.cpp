#include "seq2seq/model_config.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace zarvo::seq2seq {

namespace {

double attribute(const ModelFile& file, const std::string& name, double fallback) {
  const Variable* v = file.find(name);
  return v != nullptr && v->isScalar() ? v->scalar() : fallback;
}

// String attributes are stored as rank-1 int8 arrays of UTF-8 bytes.
std::string stringAttribute(const ModelFile& file, const std::string& name, std::string fallback) {
  const Variable* v = file.find(name);
  if (v == nullptr || v->shape.size() != 1 || v->dtype != DType::int8) return fallback;
  return std::string(reinterpret_cast<const char*>(v->data), v->bytes);
}

bool readString(const nlohmann::json& json, const char* key, std::string& out,
                std::string* error) {
  auto it = json.find(key);
  if (it == json.end()) return true;
  if (!it->is_string()) {
    *error = std::string("config.json: ") + key + " is not a string";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

bool readBool(const nlohmann::json& json, const char* key, bool& out, std::string* error) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return true;
  if (!it->is_boolean()) {
    *error = std::string("config.json: ") + key + " is not true or false";
    return false;
  }
  out = it->get<bool>();
  return true;
}

}  // namespace

std::optional<ModelConfig> readModelConfig(const std::string& dir, const ModelFile& file,
                                           std::string* error) {
  ModelConfig config;
  const std::string path = dir + "/config.json";
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (!json.is_object()) {
      *error = path + " is not a JSON object";
      return std::nullopt;
    }
    if (!readString(json, "unk_token", config.unkToken, error) ||
        !readString(json, "bos_token", config.bosToken, error) ||
        !readString(json, "eos_token", config.eosToken, error) ||
        !readBool(json, "add_source_bos", config.addSourceBos, error) ||
        !readBool(json, "add_source_eos", config.addSourceEos, error)) {
      return std::nullopt;
    }
    config.decoderStartToken = config.bosToken;
    if (auto it = json.find("decoder_start_token"); it != json.end()) {
      if (it->is_null()) {
        config.decoderStartToken.reset();
      } else if (it->is_string()) {
        config.decoderStartToken = it->get<std::string>();
      } else {
        *error = "config.json: decoder_start_token is not a string";
        return std::nullopt;
      }
    }
    if (auto it = json.find("layer_norm_epsilon"); it != json.end() && !it->is_null()) {
      // Checked as the float the normalisation uses: 1e50 becomes infinity and 1e-50 zero.
      const float epsilon = it->is_number() ? it->get<float>() : 0;
      if (!std::isfinite(epsilon) || epsilon <= 0) {
        *error = "config.json: layer_norm_epsilon is not a finite positive float";
        return std::nullopt;
      }
      config.layerNormEpsilon = epsilon;
    }
    if (auto it = json.find("multi_query_attention"); it != json.end() && it->is_boolean() &&
                                                      it->get<bool>()) {
      *error = "unsupported model: multi-query attention";
      return std::nullopt;
    }
    if (json.contains("quantization_type")) {
      *error = "unsupported model: " + path + " names a quantisation type";
      return std::nullopt;
    }
  } else if (file.binaryVersion >= 6) {
    *error = "the model folder has no config.json";
    return std::nullopt;
  } else {
    config.unkToken = stringAttribute(file, "unk_token", config.unkToken);
    config.bosToken = stringAttribute(file, "bos_token", config.bosToken);
    config.eosToken = stringAttribute(file, "eos_token", config.eosToken);
    config.addSourceBos = attribute(file, "with_source_bos", 0) != 0;
    config.addSourceEos = attribute(file, "with_source_eos", 0) != 0;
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
