#include "seq2seq/q8_matmul.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zarvo::seq2seq {

namespace {

// Row shares start on a multiple of this many rows, so that no two threads write one cache line.
constexpr int64_t kRowGrain = 16;

// The node's user data, a number rather than a pointer so that the node owns nothing: which
// epilogue steps it does in the low bits, its kernel above them. Its sources are the weights, x,
// then the bias and the residual where present.
enum : uintptr_t { kBias = 1, kRelu = 2, kResidual = 4, kSteps = 7 };
constexpr int kKernelShift = 3;

bool isFloatRows(const ggml_tensor* t, int64_t rows, int64_t columns) {
  return t->type == GGML_TYPE_F32 && t->ne[0] == rows && t->ne[1] == columns && t->ne[2] == 1 &&
         t->ne[3] == 1 && t->nb[0] == sizeof(float) && t->nb[1] % sizeof(float) == 0;
}

using Floats = float __attribute__((vector_size(16)));

Floats load(const float* p) {
  Floats v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The epilogue over one column's rows [first, last), four rows at a time.
void finish(float* y, const float* bias, bool relu, const float* residual, int64_t first, int64_t last) {
  const Floats zero = {0, 0, 0, 0};
  int64_t r = first;
  for (; r + 4 <= last; r += 4) {
    Floats v = load(y + r);
    if (bias != nullptr) v += load(bias + r);
    if (relu) v = v > zero ? v : zero;
    if (residual != nullptr) v += load(residual + r);
    std::memcpy(y + r, &v, sizeof v);
  }
  for (; r < last; ++r) {
    float v = y[r];
    if (bias != nullptr) v += bias[r];
    if (relu) v = v > 0.0f ? v : 0.0f;
    if (residual != nullptr) v += residual[r];
    y[r] = v;
  }
}

void compute(ggml_tensor* out, int ith, int nth, void* userData) {
  const auto data = reinterpret_cast<uintptr_t>(userData);
  const auto kernel = static_cast<Q8Kernel>(data >> kKernelShift);
  const uintptr_t flags = data & kSteps;
  const ggml_tensor* w = out->src[0];
  const ggml_tensor* x = out->src[1];
  const int64_t blocks = w->ne[0] / 32;
  const int64_t rows = w->ne[1];
  // Every thread quantises the columns for itself: a few microseconds, against a barrier.
  thread_local Q8Columns columns;
  quantizeColumns(kernel, static_cast<const float*>(x->data), x->nb[1] / sizeof(float),
                  static_cast<size_t>(x->ne[1]), static_cast<size_t>(blocks), columns);
  const int64_t grains = (rows + kRowGrain - 1) / kRowGrain;
  const int64_t first = std::min(rows, grains * ith / nth * kRowGrain);
  const int64_t last = std::min(rows, grains * (ith + 1) / nth * kRowGrain);
  if (first >= last) return;
  const auto* weights = static_cast<const Q8Block*>(w->data) + first * blocks;
  float* y = static_cast<float*>(out->data);
  const size_t yStride = out->nb[1] / sizeof(float);
  q8RowsTimesColumns(kernel, {weights, static_cast<size_t>((last - first) * blocks)}, columns,
                     y + first, yStride);

  if (flags == 0) return;
  int source = 2;
  const float* bias = flags & kBias ? static_cast<const float*>(out->src[source++]->data) : nullptr;
  const ggml_tensor* residual = flags & kResidual ? out->src[source] : nullptr;
  for (int64_t c = 0; c < x->ne[1]; ++c) {
    const float* add = residual != nullptr ? static_cast<const float*>(residual->data) +
                                                 c * (residual->nb[1] / sizeof(float))
                                           : nullptr;
    finish(y + static_cast<size_t>(c) * yStride, bias, (flags & kRelu) != 0, add, first, last);
  }
}

}  // namespace

bool q8MatMulFits(const ggml_tensor* weights, const ggml_tensor* x, const Epilogue& epilogue) {
  const int64_t rows = weights->ne[1];
  return weights->type == GGML_TYPE_Q8_0 && ggml_is_contiguous(weights) && x->type == GGML_TYPE_F32 &&
         x->ne[0] == weights->ne[0] && x->ne[2] == 1 && x->ne[3] == 1 &&
         x->nb[0] == sizeof(float) && x->nb[1] % sizeof(float) == 0 &&
         (epilogue.bias == nullptr || (isFloatRows(epilogue.bias, rows, 1) && ggml_is_contiguous(epilogue.bias))) &&
         (epilogue.residual == nullptr || isFloatRows(epilogue.residual, rows, x->ne[1]));
}

ggml_tensor* q8MatMul(ggml_context* ctx, Q8Kernel kernel, ggml_tensor* weights, ggml_tensor* x,
                      const Epilogue& epilogue) {
  ggml_tensor* args[4] = {weights, x};
  int count = 2;
  uintptr_t flags = 0;
  if (epilogue.bias != nullptr) {
    args[count++] = epilogue.bias;
    flags |= kBias;
  }
  if (epilogue.relu) flags |= kRelu;
  if (epilogue.residual != nullptr) {
    args[count++] = epilogue.residual;
    flags |= kResidual;
  }
  const uintptr_t data = flags | static_cast<uintptr_t>(kernel) << kKernelShift;
  return ggml_custom_4d(ctx, GGML_TYPE_F32, weights->ne[1], x->ne[1], 1, 1, args, count, compute,
                        GGML_N_TASKS_MAX, reinterpret_cast<void*>(data));
}

}  // namespace zarvo::seq2seq
