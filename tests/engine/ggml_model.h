// Small ggml speech-model files for tests: the layout the library reads (magic, eleven header
// numbers, mel filters, vocabulary, then tensors: dimensions, name length, type, sizes, name, data)
// with zeroed filters and weights. Tests change fields or tensors to build damaged files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zarvo::test {

struct GgmlTensor {
  std::string name;
  std::vector<int32_t> ne;
  int32_t type = 0;     // 0 f32, 1 f16, 8 q8_0
  uint64_t bytes = 0;   // data bytes written after the header
};

struct GgmlModel {
  // n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer, n_text_ctx, n_text_state,
  // n_text_head, n_text_layer, n_mels, ftype
  int32_t hp[11] = {51865, 1500, 64, 1, 1, 448, 64, 1, 1, 80, 1};
  int32_t filterMels = 80;
  int32_t filterFft = 201;
  int32_t words = 3;
  std::vector<GgmlTensor> tensors;

  std::string bytes() const {
    std::string b;
    auto i32 = [&b](int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    i32(0x67676d6c);
    for (int32_t v : hp) i32(v);
    i32(filterMels);
    i32(filterFft);
    b.append(4 * static_cast<std::size_t>(filterMels) * static_cast<std::size_t>(filterFft), '\0');
    i32(words);
    for (int32_t i = 0; i < words; ++i) {
      i32(1);
      b.push_back(static_cast<char>('a' + i % 26));
    }
    for (const auto& t : tensors) {
      i32(static_cast<int32_t>(t.ne.size()));
      i32(static_cast<int32_t>(t.name.size()));
      i32(t.type);
      for (int32_t n : t.ne) i32(n);
      b += t.name;
      b.append(t.bytes, '\0');
    }
    return b;
  }
};

// Every tensor the library expects for m.hp, written as a converter writes them: matrices in the
// weight type (f16 for ftype 1, q8_0 for ftype 7), convolutions in f16, the rest in f32.
inline void addWeights(GgmlModel& m) {
  const int32_t s = m.hp[2], mels = m.hp[9], vocab = m.hp[0];
  const bool q8 = m.hp[10] % 1000 == 7;
  auto add = [&m](std::string name, std::vector<int32_t> ne, int32_t type) {
    uint64_t n = 1;
    for (int32_t v : ne) n *= static_cast<uint64_t>(v);
    uint64_t bytes = type == 0 ? 4 * n : type == 1 ? 2 * n : n / 32 * 34;
    m.tensors.push_back({std::move(name), std::move(ne), type, bytes});
  };
  const int32_t w = q8 ? 8 : 1;
  auto norm = [&](const std::string& name) {
    add(name + ".weight", {s}, 0);
    add(name + ".bias", {s}, 0);
  };
  auto attention = [&](const std::string& a) {
    norm(a + "_ln");
    for (const char* x : {"query", "key", "value", "out"}) {
      add(a + "." + x + ".weight", {s, s}, w);
      if (std::strcmp(x, "key") != 0) add(a + "." + x + ".bias", {s}, 0);
    }
  };
  auto block = [&](const std::string& p, bool cross) {
    norm(p + "mlp_ln");
    add(p + "mlp.0.weight", {s, 4 * s}, w);
    add(p + "mlp.0.bias", {4 * s}, 0);
    add(p + "mlp.2.weight", {4 * s, s}, w);
    add(p + "mlp.2.bias", {s}, 0);
    attention(p + "attn");
    if (cross) attention(p + "cross_attn");
  };
  add("encoder.positional_embedding", {s, m.hp[1]}, 0);
  add("encoder.conv1.weight", {3, mels, s}, 1);
  add("encoder.conv1.bias", {1, s}, 0);
  add("encoder.conv2.weight", {3, s, s}, 1);
  add("encoder.conv2.bias", {1, s}, 0);
  for (int i = 0; i < m.hp[4]; ++i) block("encoder.blocks." + std::to_string(i) + ".", false);
  norm("encoder.ln_post");
  add("decoder.positional_embedding", {s, m.hp[5]}, 0);
  add("decoder.token_embedding.weight", {s, vocab}, w);
  for (int i = 0; i < m.hp[8]; ++i) block("decoder.blocks." + std::to_string(i) + ".", true);
  norm("decoder.ln");
}

}  // namespace zarvo::test
