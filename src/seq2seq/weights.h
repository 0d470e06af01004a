// The model's tensors placed in one ggml backend buffer, converted once at load: linear and
// embedding weights to Q8_0 (Compute::int8; int8 codes kept as they are, float weights quantised)
// or float32 (Compute::float32); everything else to float32.
#pragma once

#include <ggml-backend.h>
#include <ggml.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "seq2seq/mapped_file.h"
#include "seq2seq/model.h"
#include "seq2seq/transformer_spec.h"

namespace zarvo::seq2seq {

struct LinearWeights {
  ggml_tensor* weight = nullptr;  // ne0 = in, ne1 = out
  ggml_tensor* bias = nullptr;    // may be null
};

struct NormWeights {
  ggml_tensor* gamma = nullptr;  // null: no normalisation here
  ggml_tensor* beta = nullptr;
};

struct LayerWeights {
  NormWeights selfNorm;
  LinearWeights selfQkv, selfOut;
  NormWeights crossNorm;
  LinearWeights crossQ, crossKv, crossOut;
  NormWeights ffnNorm;
  LinearWeights ffnIn, ffnOut;
};

struct StackWeights {
  ggml_tensor* embeddings = nullptr;
  float embeddingMultiplier = 1;
  int heads = 1;
  std::vector<LayerWeights> layers;
  NormWeights finalNorm;
  std::vector<float> positions;  // stored table, row-major [positionRows, width]; empty: generated
  size_t positionRows = 0;
};

class Weights {
 public:
  // Converts the tensors named by `spec` from `file` on several threads, reading their bytes from
  // the file (MappedFile::read) rather than through its map. The error `memory` or `backend` when
  // the backend cannot hold them, `file` when the file cannot be read, `stopped` when `stop` (when
  // set; asked on the calling thread between pieces of a megabyte or so) answered true.
  static LoadResult<std::unique_ptr<Weights>> load(const TransformerSpec& spec, const MappedFile& file,
                                                   Compute compute, ggml_backend_t backend,
                                                   const std::function<bool()>& stop);
  ~Weights();
  Weights(const Weights&) = delete;
  Weights& operator=(const Weights&) = delete;

  size_t width = 0;
  StackWeights encoder, decoder;
  LinearWeights projection;
  size_t decoderStepBytes = 0;

 private:
  Weights() = default;
  ggml_context* context_ = nullptr;
  ggml_backend_buffer_t buffer_ = nullptr;
};

}  // namespace zarvo::seq2seq
