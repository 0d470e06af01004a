#include "seq2seq/weights.h"

#include <ggml-alloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "core/compute_threads.h"
#include "seq2seq/numbers.h"
#include "seq2seq/q8_kernels.h"

namespace zarvo::seq2seq {

namespace {

// Smallest normal half-precision value: a Q8_0 block scale below it loses precision.
constexpr float kHalfMinNormal = 6.103515625e-5f;
constexpr float kHalfMax = 65504.0f;
// Conversion work comes in pieces of about this many elements, so that threads share even one
// large tensor; each thread reads its piece's bytes from the file into a buffer of its own.
constexpr size_t kChunkElements = size_t{1} << 20;

struct Source {
  const Variable* values = nullptr;
  const Variable* scale = nullptr;  // quantised weights: [rows] or a scalar; null: int16's 1000
  size_t rows = 1, cols = 1;
  ggml_type type = GGML_TYPE_F32;

  // The divisor that turns row r's integer codes back into values.
  float rowScale(size_t r) const {
    if (scale == nullptr) return 1000.0f;
    return scale->isScalar() ? static_cast<float>(scale->scalar()) : scale->at(r);
  }
  bool quantised() const { return values->dtype == DType::int8 || values->dtype == DType::int16; }

  size_t rowBytes() const { return values->bytes / rows; }

  // Rows [first, first + count) as floats, from `bytes`, those rows' stored bytes.
  void floatRows(const uint8_t* bytes, size_t first, size_t count, float* out) const {
    Variable stored = *values;
    stored.data = bytes;
    stored.bytes = count * rowBytes();
    const size_t n = count * cols;
    for (size_t i = 0; i < n; ++i) out[i] = stored.at(i);
    if (quantised()) {
      for (size_t r = 0; r < count; ++r) {
        const float s = rowScale(first + r);
        for (size_t c = 0; c < cols; ++c) out[r * cols + c] /= s;
      }
    }
  }
};

// int8 codes with one scale per row map onto Q8_0 blocks exactly: every block of row r takes
// d = 1/scale_r and the codes unchanged. That needs every d to be a normal half-precision number.
bool int8MapsToQ8(const Source& s) {
  if (s.values->dtype != DType::int8) return false;
  for (size_t r = 0; r < s.rows; ++r) {
    const float d = 1.0f / s.rowScale(r);
    if (!std::isfinite(d) || d < kHalfMinNormal || d > kHalfMax) return false;
  }
  return true;
}

// Rows too small for half-precision block scales keep float weights.
bool floatFitsQ8(const Source& s) {
  std::vector<float> row(s.cols);
  for (size_t r = 0; r < s.rows; ++r) {
    s.floatRows(s.values->data + r * s.rowBytes(), r, 1, row.data());
    for (size_t b = 0; b < s.cols; b += 32) {
      float amax = 0;
      for (size_t c = b; c < b + 32; ++c) amax = std::max(amax, std::fabs(row[c]));
      const float d = amax / 127.0f;
      if (amax != 0 && (!std::isfinite(d) || d < kHalfMinNormal || d > kHalfMax)) return false;
    }
  }
  return true;
}

// Rows [first, first + count) of `s`, whose stored bytes are `bytes`, converted into `out`, the
// tensor's bytes for those rows.
void convertRows(const Source& s, const uint8_t* bytes, ggml_type type, size_t first, size_t count,
                 uint8_t* out) {
  if (type == GGML_TYPE_F32) {
    if (s.values->dtype == DType::float32 && !s.quantised()) {
      std::memcpy(out, bytes, count * s.cols * sizeof(float));
    } else {
      s.floatRows(bytes, first, count, reinterpret_cast<float*>(out));
    }
    return;
  }
  auto* blocks = reinterpret_cast<Q8Block*>(out);
  const size_t perRow = s.cols / 32;
  if (s.values->dtype == DType::int8) {
    for (size_t r = 0; r < count; ++r) {
      const ggml_fp16_t d = ggml_fp32_to_fp16(1.0f / s.rowScale(first + r));
      const uint8_t* codes = bytes + r * s.cols;
      for (size_t b = 0; b < perRow; ++b) {
        Q8Block& block = blocks[r * perRow + b];
        block.d = d;
        std::memcpy(block.qs, codes + b * 32, 32);
      }
    }
    return;
  }
  thread_local std::vector<float> floats;
  floats.resize(count * s.cols);
  s.floatRows(bytes, first, count, floats.data());
  ggml_quantize_chunk(GGML_TYPE_Q8_0, floats.data(), blocks, 0, static_cast<int64_t>(count),
                      static_cast<int64_t>(s.cols), nullptr);
}

class Builder {
 public:
  Builder(Compute compute, ggml_context* ctx) : compute_(compute), ctx_(ctx) {}

  ggml_tensor* plain(const Variable* v) {
    if (v == nullptr) return nullptr;
    Source s;
    s.values = v;
    s.cols = v->elements();
    return add(s, false);
  }

  ggml_tensor* matrix(const Variable* weight, const Variable* scale) {
    Source s;
    s.values = weight;
    s.scale = scale;
    s.rows = weight->shape[0];
    s.cols = weight->shape[1];
    if (compute_ == Compute::int8 && s.cols % 32 == 0 &&
        (s.values->dtype == DType::int8 ? int8MapsToQ8(s) : floatFitsQ8(s))) {
      s.type = GGML_TYPE_Q8_0;
    }
    return add(s, true);
  }

  LinearWeights linear(const LinearSpec& l) { return {matrix(l.weight, l.scale), plain(l.bias)}; }
  NormWeights norm(const NormSpec& n) { return {plain(n.gamma), plain(n.beta)}; }

  // Fills every tensor once the context's buffer exists, on several threads, each reading its
  // pieces' bytes from the file. The buffer must be host memory. The error `stopped` when `stop`,
  // asked before the first piece and between the calling thread's pieces, answered true; `file`
  // when the file could not be read.
  LoadResult<void> write(const MappedFile& file, const std::function<bool()>& stop) {
    struct Piece {
      const Entry* entry;
      size_t first, count;
    };
    std::vector<Piece> pieces;
    for (const auto& [key, entry] : entries_) {
      const size_t rowsPerPiece = std::max<size_t>(1, kChunkElements / entry.source.cols);
      for (size_t first = 0; first < entry.source.rows; first += rowsPerPiece) {
        pieces.push_back({&entry, first, std::min(rowsPerPiece, entry.source.rows - first)});
      }
    }
    std::atomic<size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    std::optional<Error<LoadError>> unreadable;
    bool stopped = false;
    // Only the calling thread asks `stop`; the helpers see its answer as the pieces running out.
    auto convertPieces = [&](bool asks) {
      std::vector<uint8_t> bytes;
      for (size_t i; (i = next.fetch_add(1)) < pieces.size();) {
        if (asks && stop && stop()) {
          stopped = true;
          next = pieces.size();
          return;
        }
        const Piece& p = pieces[i];
        const Source& s = p.entry->source;
        ggml_tensor* t = p.entry->tensor;
        bytes.resize(p.count * s.rowBytes());
        const auto read = file.read(s.values->data + p.first * s.rowBytes(), bytes.size(), bytes.data());
        if (!read) {
          std::lock_guard guard(failureLock);
          if (!unreadable) unreadable = read.error();
          next = pieces.size();
          return;
        }
        const size_t rowBytes = ggml_row_size(t->type, static_cast<int64_t>(s.cols));
        convertRows(s, bytes.data(), t->type, p.first, p.count,
                    static_cast<uint8_t*>(t->data) + p.first * rowBytes);
      }
    };
    auto work = [&](bool asks) {
      try {
        convertPieces(asks);
      } catch (...) {
        std::lock_guard guard(failureLock);
        failure = std::current_exception();
        next = pieces.size();
      }
    };
    const Error<LoadError> stoppedError{LoadError::stopped, "the load was stopped"};
    if (stop && stop()) return stoppedError;
    const int threads = jobThreads(8);
    std::vector<std::thread> helpers;
    try {
      for (int t = 1; t < threads; ++t) helpers.emplace_back(work, false);
    } catch (const std::system_error&) {
      // Fewer helpers: the work is shared all the same.
    }
    work(true);
    for (auto& h : helpers) h.join();
    if (failure) std::rethrow_exception(failure);
    if (unreadable) return *unreadable;
    if (stopped) return stoppedError;
    return {};
  }

 private:
  struct Entry {
    Source source;
    ggml_tensor* tensor = nullptr;
  };

  ggml_tensor* add(const Source& s, bool matrix) {
    // Aliased variables share their bytes: one tensor serves every name.
    auto key = std::make_pair(s.values->data, s.type);
    auto it = entries_.find(key);
    if (it != entries_.end()) return it->second.tensor;
    Entry& entry = entries_[key];
    entry.source = s;
    entry.tensor = matrix ? ggml_new_tensor_2d(ctx_, s.type, static_cast<int64_t>(s.cols),
                                               static_cast<int64_t>(s.rows))
                          : ggml_new_tensor_1d(ctx_, s.type, static_cast<int64_t>(s.cols));
    return entry.tensor;
  }

  Compute compute_;
  ggml_context* ctx_;
  std::map<std::pair<const uint8_t*, ggml_type>, Entry> entries_;
};

std::vector<float> positionTable(const Variable* table) {
  std::vector<float> values(table->elements());
  for (size_t i = 0; i < values.size(); ++i) values[i] = table->at(i);
  return values;
}

void buildStack(Builder& b, const StackSpec& spec, StackWeights& out) {
  out.embeddings = b.matrix(spec.embeddings, spec.embeddingsScale);
  out.embeddingMultiplier = spec.embeddingMultiplier;
  out.heads = spec.heads;
  for (const LayerSpec& l : spec.layers) {
    LayerWeights w;
    w.selfNorm = b.norm(l.selfNorm);
    w.selfQkv = b.linear(l.selfQkv);
    w.selfOut = b.linear(l.selfOut);
    if (l.crossQ.weight != nullptr) {
      w.crossNorm = b.norm(l.crossNorm);
      w.crossQ = b.linear(l.crossQ);
      w.crossKv = b.linear(l.crossKv);
      w.crossOut = b.linear(l.crossOut);
    }
    w.ffnNorm = b.norm(l.ffnNorm);
    w.ffnIn = b.linear(l.ffnIn);
    w.ffnOut = b.linear(l.ffnOut);
    out.layers.push_back(w);
  }
  out.finalNorm = b.norm(spec.finalNorm);
  if (spec.positions != nullptr) {
    out.positions = positionTable(spec.positions);
    out.positionRows = spec.positions->shape[0];
  }
}

size_t bytesOf(const LinearWeights& l) {
  return (l.weight ? ggml_nbytes(l.weight) : 0) + (l.bias ? ggml_nbytes(l.bias) : 0);
}

// What one decoder step reads: every decoder layer but the cross keys/values (computed once per
// sentence), and the output projection.
size_t stepBytes(const Weights& w) {
  size_t total = bytesOf(w.projection);
  for (const LayerWeights& l : w.decoder.layers) {
    total += bytesOf(l.selfQkv) + bytesOf(l.selfOut) + bytesOf(l.crossQ) + bytesOf(l.crossOut) +
             bytesOf(l.ffnIn) + bytesOf(l.ffnOut);
  }
  return total;
}

// The buffer's first writes fault its pages in one at a time; on a virtual machine each fault of
// a 4 KiB page costs tens of microseconds, a 2 MiB huge page's barely more. Where the system
// allows huge pages only on request, this is the request; elsewhere it changes nothing.
void adviseHugePages(ggml_backend_buffer_t buffer) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<uintptr_t>(ggml_backend_buffer_get_base(buffer));
  const uintptr_t begin = (base + page - 1) / page * page;
  const uintptr_t end = (base + ggml_backend_buffer_get_size(buffer)) / page * page;
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

LoadResult<std::unique_ptr<Weights>> Weights::load(const TransformerSpec& spec, const MappedFile& file,
                                                   Compute compute, ggml_backend_t backend,
                                                   const std::function<bool()>& stop) {
  std::unique_ptr<Weights> w(new Weights());
  size_t tensors = 4;
  for (const StackSpec* stack : {&spec.encoder, &spec.decoder}) tensors += 30 * stack->layers.size() + 8;
  ggml_init_params params{ggml_tensor_overhead() * tensors, nullptr, true};
  w->context_ = ggml_init(params);
  if (w->context_ == nullptr) return Error<LoadError>{LoadError::memory, "out of memory"};
  Builder b(compute, w->context_);
  w->width = spec.width;
  buildStack(b, spec.encoder, w->encoder);
  buildStack(b, spec.decoder, w->decoder);
  w->projection = b.linear(spec.projection);
  w->buffer_ = ggml_backend_alloc_ctx_tensors(w->context_, backend);
  if (w->buffer_ == nullptr) return Error<LoadError>{LoadError::memory, "not enough memory for the model's weights"};
  ggml_backend_buffer_set_usage(w->buffer_, GGML_BACKEND_BUFFER_USAGE_WEIGHTS);
  if (!ggml_backend_buffer_is_host(w->buffer_))
    return Error<LoadError>{LoadError::backend, "the compute backend's weights are not in this process's memory"};
  adviseHugePages(w->buffer_);
  if (const auto written = b.write(file, stop); !written) return written.error();
  w->decoderStepBytes = stepBytes(*w);
  return w;
}

Weights::~Weights() {
  if (buffer_ != nullptr) ggml_backend_buffer_free(buffer_);
  if (context_ != nullptr) ggml_free(context_);
}

}  // namespace zarvo::seq2seq
