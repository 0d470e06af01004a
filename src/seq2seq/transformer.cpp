/*
 * Builds and runs the ggml graphs of a translation. encode runs a one-off encoder graph whose last
 * nodes write cross-attention keys and values into tensors that outlive it; step then feeds one
 * token per beam through a decoder graph that is rebuilt only when the beam count or cache
 * capacity changes. reorder merely records parents, which the next step's first node applies.
 * Buffers circulate: place takes them from the spares or allocates, keep returns them, and a
 * Sentence's destructor returns the last ones before trimSpares decides which survive.
 */
#include "seq2seq/transformer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <numeric>
#include <string>

#include "seq2seq/q8_matmul.h"

namespace zarvo::seq2seq {

namespace {

// The pointer is dereferenced on the CPU (cache copies, logits), so the backend's default buffers
// have to lie in host memory.
float* hostData(ggml_tensor* t) { return static_cast<float*>(t->data); }

}  // namespace

Transformer::Transformer(const Weights& weights, ggml_backend_t backend, float layerNormEpsilon,
                         Q8Kernel kernel)
    : w_(weights), backend_(backend), epsilon_(layerNormEpsilon), kernel_(kernel) {
  newAllocators();
  // A node budget, not an exact count: 6 encoder and 6 decoder layers give 64 * 12 + 256 = 1024
  // nodes, and the memory below then has room for 2048 tensor headers plus the graph. Adding
  // operations per layer uses up this margin.
  graphSize_ = 64 * (w_.encoder.layers.size() + w_.decoder.layers.size()) + 256;
  graphMemory_.resize(ggml_tensor_overhead() * graphSize_ * 2 +
                      ggml_graph_overhead_custom(graphSize_, false));
}

Transformer::~Transformer() {
  freeSpares();
  freeAllocators();
}

void Transformer::newAllocators() {
  encoderAllocator_ = ggml_gallocr_new(ggml_backend_get_default_buffer_type(backend_));
  stepAllocator_ = ggml_gallocr_new(ggml_backend_get_default_buffer_type(backend_));
}

void Transformer::freeAllocators() {
  if (encoderAllocator_ != nullptr) ggml_gallocr_free(encoderAllocator_);
  if (stepAllocator_ != nullptr) ggml_gallocr_free(stepAllocator_);
  encoderAllocator_ = stepAllocator_ = nullptr;
}

// Call it between sentences: a live sentence's step graph has its tensors in stepAllocator_'s
// buffer, which is freed here.
void Transformer::releaseWorkingMemory() {
  freeSpares();
  // Forgetting the history lets the next trimSpares judge only by sentences that come after this
  // release.
  recentNeeds_ = {};
  spareVectors_ = {};
  positionScratch_ = {};
  // A graph allocator keeps the largest buffer it ever needed: only a new one starts empty.
  freeAllocators();
  newAllocators();
}

// Buffers held by a live sentence are not counted: place has taken them out of spares_, and they
// reappear here once kept.
WorkingMemory Transformer::workingMemory() const {
  WorkingMemory m;
  for (ggml_backend_buffer_t b : spares_) m.spareBytes += ggml_backend_buffer_get_size(b);
  for (ggml_gallocr_t a : {encoderAllocator_, stepAllocator_}) {
    if (a != nullptr) m.graphBytes += ggml_gallocr_get_buffer_size(a, 0);
  }
  m.buffersMade = buffersMade_;
  return m;
}

size_t Transformer::targetVocabulary() const {
  return static_cast<size_t>(w_.projection.weight->ne[1]);
}

// Every context made here occupies the same graphMemory_, so the previous one must be finished
// with before the next call. The last parameter, no_alloc, makes it hold tensor headers only; the
// data comes from an allocator later.
ggml_context* Transformer::graphContext() {
  ggml_init_params params{graphMemory_.size(), graphMemory_.data(), true};
  ggml_context* ctx = ggml_init(params);
  if (ctx == nullptr) throw TranslateFailure{TranslateError::memory, "out of memory"};
  return ctx;
}

ggml_tensor* Transformer::norm(ggml_context* ctx, ggml_tensor* x, const NormWeights& n) const {
  // A norm without weights is the identity, so callers apply every norm unconditionally.
  if (n.gamma == nullptr) return x;
  return ggml_add(ctx, ggml_mul(ctx, ggml_norm(ctx, x, epsilon_), n.gamma), n.beta);
}

ggml_tensor* Transformer::linear(ggml_context* ctx, ggml_tensor* x, const LinearWeights& l, bool relu,
                                 ggml_tensor* residual) const {
  // The fallback below must keep the epilogue's order of bias, ReLU, residual: the residual is
  // added after the ReLU and so keeps its negative values.
  const Epilogue epilogue{l.bias, relu, residual};
  // Also for one column: as fast as ggml's own product there, and the epilogue saves its nodes.
  if (q8MatMulFits(l.weight, x, epilogue)) return q8MatMul(ctx, kernel_, l.weight, x, epilogue);
  ggml_tensor* y = ggml_mul_mat(ctx, l.weight, x);
  if (l.bias != nullptr) y = ggml_add(ctx, y, l.bias);
  if (relu) y = ggml_relu(ctx, y);
  return residual != nullptr ? ggml_add(ctx, y, residual) : y;
}

// The pointer stays good only until a later call grows the generated table, which may move it.
// encode therefore copies each row at once, and step hands its row to the backend before asking
// for another.
const float* Transformer::positionRow(const StackWeights& stack, size_t position) {
  const size_t d = w_.width;
  if (!stack.positions.empty()) {
    if (position >= stack.positionRows) {
      throw TranslateFailure{TranslateError::input, "position " + std::to_string(position) +
                                                        " is beyond the model's position table of " +
                                                        std::to_string(stack.positionRows) + " rows"};
    }
    return stack.positions.data() + position * d;
  }
  // Both stacks share the one generated table, since they have the same width. It starts at 500
  // rows and at least doubles: position 500 makes it 1000 rows. Only the new rows are computed, as
  // the resize preserves the old ones.
  if (position >= generatedRows_) {
    // Sinusoids for positions i + 1: a block of sines, then a block of cosines.
    const size_t rows = std::max({position + 1, 2 * generatedRows_, size_t{500}});
    const size_t half = d / 2;
    // The frequencies fall geometrically from 1 at j = 0 to 1/10000 at j = half - 1. With d = 512,
    // half is 256 and the increment is ln(10000) / 255.
    const double increment = std::log(10000.0) / static_cast<double>(half - 1);
    generatedPositions_.resize(rows * d);
    for (size_t i = generatedRows_; i < rows; ++i) {
      float* row = generatedPositions_.data() + i * d;
      for (size_t j = 0; j < half; ++j) {
        const double angle = static_cast<double>(i + 1) * std::exp(-increment * double(j));
        row[j] = static_cast<float>(std::sin(angle));
        row[half + j] = static_cast<float>(std::cos(angle));
      }
    }
    generatedRows_ = rows;
  }
  return generatedPositions_.data() + position * d;
}

void Transformer::compute(ggml_cgraph* graph, const char* what) {
  const ggml_status status = ggml_backend_graph_compute(backend_, graph);
  // A stop asked for by the caller gets its own type, so that it is not reported as a failure.
  if (status == GGML_STATUS_ABORTED) throw ComputationStopped{};
  if (status != GGML_STATUS_SUCCESS) {
    throw TranslateFailure{TranslateError::computation, std::string("the ") + what + " computation failed"};
  }
}

// The caller owns the returned buffer until it passes it to keep. `need` can be well below the
// buffer's real size when a spare is reused; callers record `need`, so that trimSpares sees what
// was required rather than what happened to be at hand.
ggml_backend_buffer_t Transformer::place(ggml_context* ctx, size_t& need) {
  ggml_backend_buffer_type_t type = ggml_backend_get_default_buffer_type(backend_);
  const size_t alignment = ggml_backend_buft_get_alignment(type);
  need = alignment;  // room to align the first tensor
  for (ggml_tensor* t = ggml_get_first_tensor(ctx); t != nullptr; t = ggml_get_next_tensor(ctx, t)) {
    // Each size is rounded up to the alignment, as the placer below will do. With an alignment of
    // 32, tensors of 100 and 64 bytes need 32 + 128 + 64 = 224.
    need += GGML_PAD(ggml_backend_buft_get_alloc_size(type, t), alignment);
  }
  auto best = spares_.end();
  // Best fit: taking the smallest spare that is large enough leaves the larger ones for larger
  // requests.
  for (auto it = spares_.begin(); it != spares_.end(); ++it) {
    const size_t size = ggml_backend_buffer_get_size(*it);
    if (size >= need && (best == spares_.end() || size < ggml_backend_buffer_get_size(*best))) best = it;
  }
  ggml_backend_buffer_t buffer = nullptr;
  if (best != spares_.end()) {
    buffer = *best;
    spares_.erase(best);
  } else {
    buffer = ggml_backend_buft_alloc_buffer(type, need);
    // The spares that were all too small still occupy memory, so they are given up before a second
    // and last attempt.
    if (buffer == nullptr && !spares_.empty()) {
      freeSpares();
      buffer = ggml_backend_buft_alloc_buffer(type, need);
    }
    if (buffer == nullptr) return nullptr;
    ++buffersMade_;
  }
  ggml_tallocr placer = ggml_tallocr_new(buffer);
  for (ggml_tensor* t = ggml_get_first_tensor(ctx); t != nullptr; t = ggml_get_next_tensor(ctx, t)) {
    if (ggml_tallocr_alloc(&placer, t) != GGML_STATUS_SUCCESS) {
      ggml_backend_buffer_free(buffer);
      return nullptr;
    }
  }
  return buffer;
}

void Transformer::keep(ggml_backend_buffer_t buffer) {
  if (buffer != nullptr) spares_.push_back(buffer);
}

// Called when the finished sentence's buffers are already among the spares, so that they compete
// to be kept like the rest.
void Transformer::trimSpares(std::vector<size_t> needs) {
  // A ring: the ninth sentence overwrites the first one's needs. Slots not yet used are empty,
  // total 0 and lose to any real sentence.
  recentNeeds_[sentences_++ % kRecentSentences] = std::move(needs);
  auto total = [](const std::vector<size_t>& n) { return std::accumulate(n.begin(), n.end(), size_t{0}); };
  std::vector<size_t> wanted = *std::max_element(
      recentNeeds_.begin(), recentNeeds_.end(),
      [&](const std::vector<size_t>& a, const std::vector<size_t>& b) { return total(a) < total(b); });
  auto size = [](ggml_backend_buffer_t b) { return ggml_backend_buffer_get_size(b); };
  std::sort(spares_.begin(), spares_.end(),
            [&](ggml_backend_buffer_t a, ggml_backend_buffer_t b) { return size(a) < size(b); });
  // Spares are sorted ascending so that the first fit is the smallest, needs descending so that
  // the largest picks first.
  std::sort(wanted.begin(), wanted.end(), std::greater<>());
  std::vector<bool> kept(spares_.size());
  for (size_t need : wanted) {
    // The smallest free spare that holds it; none kept when even that one is too large, since
    // every other is larger still.
    for (size_t i = 0; i < spares_.size(); ++i) {
      if (kept[i] || size(spares_[i]) < need) continue;
      // For a need of 800 bytes the limit is 900: a spare of 880 is kept, one of 1000 is not and
      // stays available to the needs that follow.
      kept[i] = size(spares_[i]) <= need + need / 8;
      break;
    }
  }
  // Compacts in place: k never passes i, so no spare is overwritten before it has been looked at.
  size_t k = 0;
  for (size_t i = 0; i < spares_.size(); ++i) {
    if (kept[i]) spares_[k++] = spares_[i];
    else ggml_backend_buffer_free(spares_[i]);
  }
  spares_.resize(k);
}

void Transformer::freeSpares() {
  for (ggml_backend_buffer_t b : spares_) ggml_backend_buffer_free(b);
  spares_.clear();
}

// Once the Sentence exists, any throw destroys it, and its destructor hands back whatever buffers
// it had obtained.
std::unique_ptr<Sentence> Transformer::encode(const std::vector<int32_t>& source, int beams) {
  const auto S = static_cast<int64_t>(source.size());
  const auto d = static_cast<int64_t>(w_.width);
  const StackWeights& enc = w_.encoder;
  const int64_t H = enc.heads;
  const int64_t dh = d / H;

  // Done before anything is allocated, so a source longer than the position table fails here at no
  // cost.
  positionScratch_.resize(static_cast<size_t>(S * d));
  for (int64_t t = 0; t < S; ++t) {
    std::memcpy(positionScratch_.data() + t * d, positionRow(enc, static_cast<size_t>(t)),
                static_cast<size_t>(d) * sizeof(float));
  }

  std::unique_ptr<Sentence> sentence(new Sentence(*this));
  // Must be set before reserve, which sizes the caches by it.
  sentence->beams_ = beams;
  const StackWeights& dec = w_.decoder;
  const int64_t Hd = dec.heads;
  const int64_t dhd = d / Hd;
  {
    ggml_init_params params{ggml_tensor_overhead() * (2 * dec.layers.size() + 1), nullptr, true};
    sentence->crossContext_ = ggml_init(params);
    if (sentence->crossContext_ == nullptr) throw TranslateFailure{TranslateError::memory, "out of memory"};
    for (size_t l = 0; l < dec.layers.size(); ++l) {
      // Values are stored with the source dimension first, unlike keys: ggml_mul_mat sums over the
      // first dimension, which is the source position when values are weighted by the attention.
      sentence->crossKeys_.push_back(
          ggml_new_tensor_3d(sentence->crossContext_, GGML_TYPE_F32, dhd, S, Hd));
      sentence->crossValues_.push_back(
          ggml_new_tensor_3d(sentence->crossContext_, GGML_TYPE_F32, S, dhd, Hd));
    }
    size_t need = 0;
    sentence->crossBuffer_ = place(sentence->crossContext_, need);
    if (sentence->crossBuffer_ == nullptr) throw TranslateFailure{TranslateError::memory, "out of memory"};
    sentence->needs_.push_back(need);
  }

  // These headers live in graphMemory_ and are dropped once the encoder has run; the
  // cross-attention tensors have a context of their own because the decoder graph reads them at
  // every step.
  ggml_context* ctx = graphContext();
  ggml_cgraph* graph = ggml_new_graph_custom(ctx, graphSize_, false);
  ggml_tensor* ids = ggml_new_tensor_1d(ctx, GGML_TYPE_I32, S);
  ggml_set_input(ids);
  ggml_tensor* positions = ggml_new_tensor_2d(ctx, GGML_TYPE_F32, d, S);
  ggml_set_input(positions);

  ggml_tensor* x = ggml_get_rows(ctx, enc.embeddings, ids);
  if (enc.embeddingMultiplier != 1) x = ggml_scale(ctx, x, enc.embeddingMultiplier);
  x = ggml_add(ctx, x, positions);
  // The usual attention scaling: a head width of 64 gives 1/8.
  const float scale = 1.0f / std::sqrt(static_cast<float>(dh));
  for (const LayerWeights& layer : enc.layers) {
    // One product yields query, key and value side by side in each row: floats 0 to d, d to 2d and
    // 2d to 3d. The views below split them by offset and into heads without copying.
    ggml_tensor* qkv = linear(ctx, norm(ctx, x, layer.selfNorm), layer.selfQkv);  // [3d, S]
    const size_t row = qkv->nb[1];
    const size_t f = sizeof(float);
    ggml_tensor* q = ggml_permute(ctx, ggml_view_3d(ctx, qkv, dh, H, S, dh * f, row, 0), 0, 2, 1, 3);
    ggml_tensor* k =
        ggml_permute(ctx, ggml_view_3d(ctx, qkv, dh, H, S, dh * f, row, d * f), 0, 2, 1, 3);
    // The copy is needed because ggml_mul_mat refuses a transposed first operand; q and k keep
    // their first dimension in place and can stay views.
    ggml_tensor* v = ggml_cont(
        ctx, ggml_permute(ctx, ggml_view_3d(ctx, qkv, dh, H, S, dh * f, row, 2 * d * f), 1, 2, 0, 3));
    ggml_tensor* p = ggml_soft_max_ext(ctx, ggml_mul_mat(ctx, k, q), nullptr, scale, 0.0f);  // [S, S, H]
    ggml_tensor* o = ggml_mul_mat(ctx, v, p);                                                 // [dh, S, H]
    o = ggml_cont(ctx, ggml_permute(ctx, o, 0, 2, 1, 3));                                     // [dh, H, S]
    x = linear(ctx, ggml_reshape_2d(ctx, o, d, S), layer.selfOut, false, x);
    ggml_tensor* h = norm(ctx, x, layer.ffnNorm);
    x = linear(ctx, linear(ctx, h, layer.ffnIn, true), layer.ffnOut, false, x);
  }
  ggml_tensor* memory = norm(ctx, x, enc.finalNorm);
  for (size_t l = 0; l < dec.layers.size(); ++l) {
    ggml_tensor* kv = linear(ctx, memory, dec.layers[l].crossKv);  // [2d, S]
    const size_t row = kv->nb[1];
    const size_t f = sizeof(float);
    ggml_tensor* k = ggml_permute(ctx, ggml_view_3d(ctx, kv, dhd, Hd, S, dhd * f, row, 0), 0, 2, 1, 3);
    ggml_tensor* v =
        ggml_permute(ctx, ggml_view_3d(ctx, kv, dhd, Hd, S, dhd * f, row, d * f), 1, 2, 0, 3);
    // The copy also makes the permuted views contiguous in their destination. Nothing else uses
    // these nodes, so each must be added to the graph explicitly, and they pull in the whole
    // encoder behind them.
    ggml_build_forward_expand(graph, ggml_cpy(ctx, k, sentence->crossKeys_[l]));
    ggml_build_forward_expand(graph, ggml_cpy(ctx, v, sentence->crossValues_[l]));
  }
  // The inputs have no memory until this succeeds, so they are filled afterwards.
  if (!ggml_gallocr_alloc_graph(encoderAllocator_, graph)) {
    ggml_free(ctx);
    throw TranslateFailure{TranslateError::memory, "out of memory for the encoder"};
  }
  ggml_backend_tensor_set(ids, source.data(), 0, source.size() * sizeof(int32_t));
  ggml_backend_tensor_set(positions, positionScratch_.data(), 0,
                          positionScratch_.size() * sizeof(float));
  // Catches everything, because a requested stop throws ComputationStopped rather than
  // TranslateFailure and must release the context too.
  try {
    compute(graph, "encoder");
  } catch (...) {
    ggml_free(ctx);
    throw;
  }
  ggml_free(ctx);
  // The first 16 decoder positions then run without growing the caches.
  sentence->reserve(16);
  return sentence;
}

Sentence::Sentence(Transformer& model) : model_(model), vectors_(std::move(model.spareVectors_)) {}

// Also runs for a sentence whose encode failed part-way, hence the null checks; keep ignores a
// null buffer. Both buffers go back before trimSpares, which can only choose among the spares it
// finds.
Sentence::~Sentence() {
  if (graph_.context != nullptr) ggml_free(graph_.context);
  model_.keep(crossBuffer_);
  if (crossContext_ != nullptr) ggml_free(crossContext_);
  model_.keep(cacheBuffer_);
  if (cacheContext_ != nullptr) ggml_free(cacheContext_);
  model_.trimSpares(std::move(needs_));
  model_.spareVectors_ = std::move(vectors_);
}

// The caches grow by doubling, so that memory follows the sentence's length rather than the
// longest decoding allowed.
void Sentence::reserve(int positions) {
  if (positions <= capacity_) return;
  // From 16 positions, step 16 asks for 17 and gets 32, the next growth gives 64. Capacity never
  // shrinks within a sentence.
  const int capacity = std::max(positions, 2 * capacity_);
  const StackWeights& dec = model_.w_.decoder;
  const int64_t d = static_cast<int64_t>(model_.w_.width);
  const int64_t H = dec.heads;
  const int64_t dh = d / H;
  ggml_init_params params{ggml_tensor_overhead() * (2 * dec.layers.size() + 1), nullptr, true};
  ggml_context* ctx = ggml_init(params);
  if (ctx == nullptr) throw TranslateFailure{TranslateError::memory, "out of memory"};
  std::vector<ggml_tensor*> keys, values;
  for (size_t l = 0; l < dec.layers.size(); ++l) {
    keys.push_back(ggml_new_tensor_4d(ctx, GGML_TYPE_F32, dh, H, capacity, beams_));
    values.push_back(ggml_new_tensor_4d(ctx, GGML_TYPE_F32, capacity, dh, H, beams_));
  }
  size_t need = 0;
  ggml_backend_buffer_t buffer = model_.place(ctx, need);
  if (buffer == nullptr) {
    ggml_free(ctx);
    throw TranslateFailure{TranslateError::memory, "out of memory for the decoder cache"};
  }
  // Every growth is recorded, not just the final size, because a similar sentence will go through
  // the same sizes again.
  needs_.push_back(need);
  // Attention reads the whole capacity, masked beyond the step: unused rows must hold numbers
  // (a kept buffer holds an earlier sentence's).
  std::memset(ggml_backend_buffer_get_base(buffer), 0, need);
  // All beams are copied, not only the live ones, and in their old order: a reorder still waiting
  // may name any of them as a parent, and runs later on the new caches.
  const size_t used = static_cast<size_t>(length_);
  const auto dd = static_cast<size_t>(d);
  for (size_t l = 0; l < keys.size() && used > 0; ++l) {
    for (size_t b = 0; b < static_cast<size_t>(beams_); ++b) {
      std::memcpy(hostData(keys[l]) + b * capacity * dd, hostData(selfKeys_[l]) + b * capacity_ * dd,
                  used * dd * sizeof(float));
      // A beam's values are d separate runs of `capacity` floats, one per component, so growing
      // moves the start of each run. Its keys are a single run of positions and need one copy.
      for (size_t r = 0; r < dd; ++r) {
        std::memcpy(hostData(values[l]) + (b * dd + r) * capacity,
                    hostData(selfValues_[l]) + (b * dd + r) * capacity_, used * sizeof(float));
      }
    }
  }
  // The old buffer is returned only after the copy and so could not have been chosen by place
  // above. The step graph still refers to the old tensors; the changed capacity_ makes step
  // rebuild it before use.
  model_.keep(cacheBuffer_);
  if (cacheContext_ != nullptr) ggml_free(cacheContext_);
  cacheContext_ = ctx;
  cacheBuffer_ = buffer;
  selfKeys_ = std::move(keys);
  selfValues_ = std::move(values);
  capacity_ = capacity;
}

// Parents {0, 0, 1} leave beam 0 alone and mark beams 1 and 2 as moved. A second call before the
// next step replaces the first instead of combining with it.
void Sentence::reorder(const std::vector<int>& parents) {
  parents_ = parents;
  moved_.clear();
  for (size_t b = 0; b < parents.size(); ++b) {
    if (static_cast<size_t>(parents[b]) != b) moved_.push_back(b);
  }
}

namespace {

// Beam moved[i] of one cache takes beam parents[moved[i]]'s rows: `segments` runs of `length`
// floats, `segmentStride` apart, beams `beamStride` apart. The runs go through a small scratch
// piece by piece, since a beam can be a parent and be moved at once.
void copyBeams(float* cache, size_t beamStride, size_t segments, size_t segmentStride, size_t length,
               const std::vector<size_t>& moved, const std::vector<int>& parents) {
  float scratch[8192];
  // The scratch is split evenly among the moved beams: 4 of them get 2048 floats each. The
  // division needs `moved` to be non-empty, which reorderCaches checks first.
  const size_t piece = std::max<size_t>(1, std::size(scratch) / moved.size());
  for (size_t s = 0; s < segments; ++s) {
    for (size_t at = 0; at < length; at += piece) {
      const size_t n = std::min(piece, length - at);
      const size_t offset = s * segmentStride + at;
      // All parents are read before any beam is written. With parents {1, 0}, copying directly
      // would overwrite beam 0 and then give beam 1 its own rows back.
      for (size_t i = 0; i < moved.size(); ++i) {
        const auto parent = static_cast<size_t>(parents[moved[i]]);
        std::memcpy(scratch + i * n, cache + parent * beamStride + offset, n * sizeof(float));
      }
      for (size_t i = 0; i < moved.size(); ++i) {
        std::memcpy(cache + moved[i] * beamStride + offset, scratch + i * n, n * sizeof(float));
      }
    }
  }
}

}  // namespace

// Reads the sentence's fields when the node runs, not when the graph is built, so one graph serves
// every reorder. length_ still counts only the earlier steps here, since step raises it after the
// computation.
void Sentence::reorderCaches(ggml_tensor*, int ith, int nth, void* sentence) {
  const Sentence& s = *static_cast<const Sentence*>(sentence);
  const size_t used = static_cast<size_t>(s.length_);
  if (s.moved_.empty() || used == 0) return;
  const size_t d = s.model_.w_.width;
  const auto cap = static_cast<size_t>(s.capacity_);
  // A thread's share: whole key or value caches of some layers.
  const size_t units = 2 * s.selfKeys_.size();
  // Even units are key caches, odd ones value caches. With 6 layers and 5 threads, 12 units split
  // at 0, 2, 4, 7, 9 and 12. No cache is shared between threads, which matters because copyBeams
  // reads and writes across beams.
  for (size_t u = units * ith / nth; u < units * (ith + 1) / nth; ++u) {
    if (u % 2 == 0) {
      copyBeams(hostData(s.selfKeys_[u / 2]), cap * d, 1, 0, used * d, s.moved_, s.parents_);
    } else {
      copyBeams(hostData(s.selfValues_[u / 2]), cap * d, d, cap, used, s.moved_, s.parents_);
    }
  }
}

void Sentence::buildStep(int nbInt) {
  Transformer& m = model_;
  const Weights& w = m.w_;
  const StackWeights& dec = w.decoder;
  const int64_t nb = nbInt;
  const auto d = static_cast<int64_t>(w.width);
  const int64_t H = dec.heads;
  const int64_t dh = d / H;
  const size_t f = sizeof(float);
  const int64_t cap = capacity_;

  StepGraph& g = graph_;
  if (g.context != nullptr) ggml_free(g.context);
  g.context = nullptr;
  // Zeroed first and set again only at the end, so that a build that throws leaves a graph that
  // step will not take for a usable one.
  g.beams = g.capacity = 0;
  // Unlike the encoder's, this graph outlives the call that builds it, so its headers live in the
  // sentence's own vector.
  std::vector<uint8_t>& memory = vectors_.graph;
  memory.resize(ggml_tensor_overhead() * m.graphSize_ * 2 + ggml_graph_overhead_custom(m.graphSize_, false));
  ggml_init_params params{memory.size(), memory.data(), true};
  ggml_context* ctx = g.context = ggml_init(params);
  if (ctx == nullptr) throw TranslateFailure{TranslateError::memory, "out of memory"};
  ggml_cgraph* graph = g.graph = ggml_new_graph_custom(ctx, m.graphSize_, false);
  g.ids = ggml_new_tensor_1d(ctx, GGML_TYPE_I32, nb);
  g.position = ggml_new_tensor_1d(ctx, GGML_TYPE_F32, d);
  g.row = ggml_new_tensor_1d(ctx, GGML_TYPE_I64, 1);
  g.mask = ggml_new_tensor_1d(ctx, GGML_TYPE_F32, cap);
  for (ggml_tensor* input : {g.ids, g.position, g.row, g.mask}) ggml_set_input(input);
  // The backend runs the nodes in the order they were added, each after the last: the reorder,
  // added first, is done before any node reads or writes the caches.
  ggml_build_forward_expand(graph, ggml_custom_4d(ctx, GGML_TYPE_F32, 1, 1, 1, 1, nullptr, 0,
                                                  reorderCaches, GGML_N_TASKS_MAX, this));

  ggml_tensor* y = ggml_get_rows(ctx, dec.embeddings, g.ids);  // [d, nb]
  if (dec.embeddingMultiplier != 1) y = ggml_scale(ctx, y, dec.embeddingMultiplier);
  y = ggml_add(ctx, y, g.position);
  const float scale = 1.0f / std::sqrt(static_cast<float>(dh));
  for (size_t l = 0; l < dec.layers.size(); ++l) {
    const LayerWeights& layer = dec.layers[l];
    ggml_tensor* qkv = m.linear(ctx, m.norm(ctx, y, layer.selfNorm), layer.selfQkv);  // [3d, nb]
    const size_t row = qkv->nb[1];
    // This step's keys and values go into row `g.row` of the caches; attention reads the caches
    // through the writes' results, so it runs after them.
    ggml_tensor* keys =
        ggml_set_rows(ctx, ggml_view_3d(ctx, selfKeys_[l], d, cap, nb, d * f, cap * d * f, 0),
                      ggml_view_3d(ctx, qkv, d, 1, nb, row, row, d * f), g.row);
    // The value cache is seen here as `cap` rows of a single float for each of d components, so
    // writing row g.row puts one float into each component's run.
    ggml_tensor* values = ggml_set_rows(
        ctx, ggml_view_4d(ctx, selfValues_[l], 1, cap, d, nb, f, cap * f, cap * d * f, 0),
        ggml_view_4d(ctx, qkv, 1, 1, d, nb, f, f, row, 2 * d * f), g.row);
    ggml_tensor* q = ggml_view_4d(ctx, qkv, dh, 1, H, nb, dh * f, dh * f, row, 0);
    ggml_tensor* k = ggml_permute(
        ctx, ggml_view_4d(ctx, keys, dh, H, cap, nb, dh * f, d * f, cap * d * f, 0), 0, 2, 1, 3);
    // The cache already has positions first, so no transposing copy is needed at each step as it
    // is in the encoder.
    ggml_tensor* v = ggml_view_4d(ctx, values, cap, dh, H, nb, cap * f, cap * dh * f, cap * d * f, 0);
    ggml_tensor* p = ggml_soft_max_ext(ctx, ggml_mul_mat(ctx, k, q), g.mask, scale, 0.0f);  // [cap, 1, H, nb]
    // With a single query position the heads of a beam already lie next to each other, so a
    // reshape is enough.
    ggml_tensor* o = ggml_reshape_2d(ctx, ggml_mul_mat(ctx, v, p), d, nb);
    y = m.linear(ctx, o, layer.selfOut, false, y);

    ggml_tensor* cq = m.linear(ctx, m.norm(ctx, y, layer.crossNorm), layer.crossQ);  // [d, nb]
    // Beams take the place of query positions, so one product serves them all against the single
    // copy of the encoder's keys.
    cq = ggml_permute(ctx, ggml_reshape_3d(ctx, cq, dh, H, nb), 0, 2, 1, 3);      // [dh, nb, H]
    ggml_tensor* cp =
        ggml_soft_max_ext(ctx, ggml_mul_mat(ctx, crossKeys_[l], cq), nullptr, scale, 0.0f);  // [S, nb, H]
    ggml_tensor* co = ggml_mul_mat(ctx, crossValues_[l], cp);                                // [dh, nb, H]
    co = ggml_reshape_2d(ctx, ggml_cont(ctx, ggml_permute(ctx, co, 0, 2, 1, 3)), d, nb);
    y = m.linear(ctx, co, layer.crossOut, false, y);

    ggml_tensor* h = m.norm(ctx, y, layer.ffnNorm);
    y = m.linear(ctx, m.linear(ctx, h, layer.ffnIn, true), layer.ffnOut, false, y);
  }
  g.logits = m.linear(ctx, m.norm(ctx, y, dec.finalNorm), w.projection);  // [V, nb]
  // Marking it as output stops the allocator from reusing its memory, which step exposes to the
  // caller.
  ggml_set_output(g.logits);
  ggml_build_forward_expand(graph, g.logits);
  if (!ggml_gallocr_alloc_graph(m.stepAllocator_, graph)) {
    throw TranslateFailure{TranslateError::memory, "out of memory for the decoder"};
  }
  g.beams = nbInt;
  g.capacity = capacity_;
}

std::span<float> Sentence::step(const std::vector<int32_t>& tokens, int step) {
  Transformer& m = model_;
  const float* position = m.positionRow(m.w_.decoder, static_cast<size_t>(step));
  // Must come before the graph check: a growth replaces the cache tensors and changes capacity_,
  // which is what triggers the rebuild.
  reserve(step + 1);
  const int nb = static_cast<int>(tokens.size());
  StepGraph& g = graph_;
  if (g.graph == nullptr || g.beams != nb || g.capacity != capacity_) buildStep(nb);

  std::vector<float>& mask = vectors_.mask;
  // At step 3 with capacity 16, entries 0 to 3 are 0 and 4 to 15 are -infinity, which the softmax
  // turns into zero weight. The step's own position is included, as its key and value are written
  // before attention reads.
  mask.assign(static_cast<size_t>(capacity_), -INFINITY);
  std::fill(mask.begin(), mask.begin() + step + 1, 0.0f);
  const int64_t row = step;
  ggml_backend_tensor_set(g.ids, tokens.data(), 0, tokens.size() * sizeof(int32_t));
  ggml_backend_tensor_set(g.position, position, 0, m.w_.width * sizeof(float));
  ggml_backend_tensor_set(g.row, &row, 0, sizeof row);
  ggml_backend_tensor_set(g.mask, mask.data(), 0, mask.size() * sizeof(float));
  m.compute(g.graph, "decoder");
  // The reorder has been applied; left in place, it would be applied again by the next run of the
  // same graph.
  moved_.clear();
  length_ = step + 1;
  return {hostData(g.logits), static_cast<size_t>(ggml_nelements(g.logits))};
}

}  // namespace zarvo::seq2seq
