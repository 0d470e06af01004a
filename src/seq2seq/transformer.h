// The forward pass on ggml: the encoder, then an incremental decoder whose steps each add one
// token per beam. Per sentence, the cross-attention keys and values are computed once from the
// encoder output and shared by every beam; each beam keeps its own self-attention cache.
// A finished sentence hands its buffers back to its Transformer, which keeps them for the next
// sentences (see Transformer::spares_): a sentence then writes into pages already touched rather
// than into fresh mappings, whose first touch costs a page fault per 4 KiB. The owner gives them
// back to the system when sentences stop coming (releaseWorkingMemory).
// Not thread-safe: one sentence at a time per Transformer, which outlives its sentences.
#pragma once

#include <ggml-alloc.h>
#include <ggml-backend.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "seq2seq/model.h"
#include "seq2seq/q8_kernels.h"
#include "seq2seq/translate_error.h"
#include "seq2seq/weights.h"

namespace zarvo::seq2seq {

class Transformer;

// The vectors a sentence refills at every step, handed from one sentence to the next.
struct SentenceVectors {
  std::vector<uint8_t> graph;  // the step graph's tensors and nodes
  std::vector<float> mask;
};

// Thrown by Transformer::encode and Sentence::step when the backend's abort callback, set by the
// caller, ended the computation part-way; the sentence being computed is then unusable.
struct ComputationStopped {};

// The decoder state of one sentence.
class Sentence {
 public:
  ~Sentence();
  Sentence(const Sentence&) = delete;
  Sentence& operator=(const Sentence&) = delete;

  // Runs decoder step `step` (its position) with one input token per live beam and returns the
  // logits, row-major [tokens.size(), target vocabulary], where the step graph left them: valid
  // until the next step, and the caller may change them. tokens.size() <= the beam capacity.
  std::span<float> step(const std::vector<int32_t>& tokens, int step);
  // Beam i of the next step continues the history of beam parents[i] of the last step. The caches
  // are reordered by the next step's graph, on the backend's threads.
  void reorder(const std::vector<int>& parents);

 private:
  friend class Transformer;
  explicit Sentence(Transformer& model);
  void reserve(int positions);

  // The step graph is built once for a beam count and cache capacity and run again for every
  // step until either changes: the step's position, the cache row it writes and the attention
  // mask over the cache are inputs.
  struct StepGraph {
    ggml_context* context = nullptr;
    ggml_cgraph* graph = nullptr;
    ggml_tensor* ids = nullptr;       // [beams] token ids
    ggml_tensor* position = nullptr;  // [width] position encoding
    ggml_tensor* row = nullptr;       // [1] the cache position written by this step
    ggml_tensor* mask = nullptr;      // [capacity] 0 up to the step, -infinity beyond
    ggml_tensor* logits = nullptr;
    int beams = 0;
    int capacity = 0;
  };
  void buildStep(int beams);
  // The step graph's first node: gives every beam in moved_ its parent's cache rows.
  static void reorderCaches(ggml_tensor* node, int ith, int nth, void* sentence);

  Transformer& model_;
  int beams_ = 1;        // capacity
  int capacity_ = 0;     // positions the caches hold
  int length_ = 0;       // positions filled
  std::vector<size_t> needs_;  // bytes of each buffer this sentence asked for
  std::vector<int> parents_;   // the reorder waiting for the next step
  std::vector<size_t> moved_;  // the beams it changes
  ggml_context* crossContext_ = nullptr;
  ggml_backend_buffer_t crossBuffer_ = nullptr;
  std::vector<ggml_tensor*> crossKeys_;    // per layer [head width, source, heads]
  std::vector<ggml_tensor*> crossValues_;  // per layer [source, head width, heads]
  ggml_context* cacheContext_ = nullptr;
  ggml_backend_buffer_t cacheBuffer_ = nullptr;
  std::vector<ggml_tensor*> selfKeys_;     // per layer [head width, heads, capacity, beams]
  std::vector<ggml_tensor*> selfValues_;   // per layer [capacity, head width, heads, beams]
  StepGraph graph_;
  SentenceVectors vectors_;
};

class Transformer {
 public:
  // `kernel`: the one the Q8_0 products of its graphs multiply with (q8_matmul.h).
  Transformer(const Weights& weights, ggml_backend_t backend, float layerNormEpsilon, Q8Kernel kernel);
  ~Transformer();
  Transformer(const Transformer&) = delete;
  Transformer& operator=(const Transformer&) = delete;

  // Encodes `source` (ids) and prepares decoding with up to `beams` beams. Throws
  // TranslateFailure when a position exceeds the position table or memory runs out.
  std::unique_ptr<Sentence> encode(const std::vector<int32_t>& source, int beams);

  size_t targetVocabulary() const;

  // Frees what is kept between sentences for the next ones: the spare buffers, the graphs'
  // working memory and the step vectors. The next sentence maps its own afresh.
  void releaseWorkingMemory();

  WorkingMemory workingMemory() const;

 private:
  friend class Sentence;
  // Row `position` of a stack's position table (stored, or generated sinusoids).
  const float* positionRow(const StackWeights& stack, size_t position);
  ggml_context* graphContext();
  ggml_tensor* norm(ggml_context* ctx, ggml_tensor* x, const NormWeights& n) const;
  // l · x + bias, then ReLU when asked, then + residual when given.
  ggml_tensor* linear(ggml_context* ctx, ggml_tensor* x, const LinearWeights& l, bool relu = false,
                      ggml_tensor* residual = nullptr) const;
  void compute(ggml_cgraph* graph, const char* what);
  // Places every tensor of `ctx` in one buffer: the smallest kept one that holds them, else a new
  // one. Sets `need` to the bytes they take; nullptr when memory runs out.
  ggml_backend_buffer_t place(ggml_context* ctx, size_t& need);
  void keep(ggml_backend_buffer_t buffer);
  // After a sentence whose buffers took `needs`: keeps only the spares that the sentence needing
  // most of the last kRecentSentences would take again, one for each of its buffers (the smallest
  // that holds it, at most an eighth larger), and frees the others. What is kept is then at most
  // what the next sentence of that size places, and a short sentence among long ones leaves the
  // long ones' buffers for the next long one.
  void trimSpares(std::vector<size_t> needs);
  void freeSpares();
  void newAllocators();
  void freeAllocators();

  const Weights& w_;
  ggml_backend_t backend_;
  float epsilon_;
  Q8Kernel kernel_;
  ggml_gallocr_t encoderAllocator_ = nullptr;
  ggml_gallocr_t stepAllocator_ = nullptr;
  std::vector<uint8_t> graphMemory_;
  size_t graphSize_ = 0;
  std::vector<float> generatedPositions_;  // rows of generated sinusoids, grown on demand
  size_t generatedRows_ = 0;
  std::vector<float> positionScratch_;
  // Buffers of finished sentences: the cross-attention one and the decoder caches it grew through
  // (each growth needs the old and the new at once), so that the next sentence of a similar
  // length, beams and steps maps no new memory. They go with releaseWorkingMemory or the
  // Transformer.
  static constexpr size_t kRecentSentences = 8;
  std::vector<ggml_backend_buffer_t> spares_;
  std::array<std::vector<size_t>, kRecentSentences> recentNeeds_{};
  size_t sentences_ = 0;
  size_t buffersMade_ = 0;
  SentenceVectors spareVectors_;
};

}  // namespace zarvo::seq2seq
