// Where each part of the encoder-decoder Transformer lives in a model file, with every shape
// checked against the model's own dimensions (width, heads, vocabularies) and every number that
// would make the model compute nonsense refused: spec revision 0, a head count that is not a whole
// number dividing the width, a non-finite embedding scale, an int8/int16 weight scale of 0 or not
// finite, a `*_scale` beside a floating-point weight, and any variable left unused.
#pragma once

#include <string>
#include <vector>

#include "seq2seq/model_file.h"

namespace zarvo::seq2seq {

struct LinearSpec {
  const Variable* weight = nullptr;  // [out, in]
  const Variable* scale = nullptr;   // int8/int16 weights: [out] or a scalar; may be absent
  const Variable* bias = nullptr;    // [out]; may be absent
  size_t out() const { return weight->shape[0]; }
  size_t in() const { return weight->shape[1]; }
};

struct NormSpec {
  const Variable* gamma = nullptr;  // [d]
  const Variable* beta = nullptr;   // [d]
};

struct LayerSpec {
  NormSpec selfNorm;
  LinearSpec selfQkv, selfOut;  // fused Q|K|V [3d, d], output [d, d]
  NormSpec crossNorm;           // decoder only
  LinearSpec crossQ, crossKv, crossOut;
  NormSpec ffnNorm;
  LinearSpec ffnIn, ffnOut;  // [ffn, d] then ReLU, [d, ffn]
};

struct StackSpec {
  const Variable* embeddings = nullptr;  // [vocabulary, d]
  const Variable* embeddingsScale = nullptr;
  float embeddingMultiplier = 1;          // applied to embeddings before positions
  const Variable* positions = nullptr;    // [rows, d]; absent: generated sinusoids
  int heads = 8;
  std::vector<LayerSpec> layers;
  NormSpec finalNorm;                     // gamma absent: no final norm
};

struct TransformerSpec {
  size_t width = 0;
  StackSpec encoder, decoder;
  LinearSpec projection;  // [target vocabulary, d]
};

LoadResult<TransformerSpec> resolveTransformer(const ModelFile& file, size_t sourceVocabulary,
                                               size_t targetVocabulary);

}  // namespace zarvo::seq2seq
