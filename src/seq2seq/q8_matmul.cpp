#include "seq2seq/q8_matmul.h"

#include <algorithm>

#include "seq2seq/q8_kernels.h"

namespace zarvo::seq2seq {

namespace {

// Row shares start on a multiple of this many rows, so that no two threads write one cache line.
constexpr int64_t kRowGrain = 16;

void compute(ggml_tensor* out, int ith, int nth, void*) {
  const ggml_tensor* w = out->src[0];
  const ggml_tensor* x = out->src[1];
  const int64_t blocks = w->ne[0] / 32;
  const int64_t rows = w->ne[1];
  // Every thread quantises the columns for itself: a few microseconds, against a barrier.
  thread_local Q8Columns columns;
  quantizeColumns(bestQ8Kernel(), static_cast<const float*>(x->data), x->nb[1] / sizeof(float),
                  static_cast<size_t>(x->ne[1]), static_cast<size_t>(blocks), columns);
  const int64_t grains = (rows + kRowGrain - 1) / kRowGrain;
  const int64_t first = std::min(rows, grains * ith / nth * kRowGrain);
  const int64_t last = std::min(rows, grains * (ith + 1) / nth * kRowGrain);
  if (first >= last) return;
  const auto* weights = static_cast<const Q8Block*>(w->data) + first * blocks;
  q8RowsTimesColumns(bestQ8Kernel(),
                     {weights, static_cast<size_t>((last - first) * blocks)}, columns,
                     static_cast<float*>(out->data) + first, out->nb[1] / sizeof(float));
}

}  // namespace

bool q8MatMulFits(const ggml_tensor* weights, const ggml_tensor* x) {
  return weights->type == GGML_TYPE_Q8_0 && ggml_is_contiguous(weights) && x->type == GGML_TYPE_F32 &&
         x->ne[0] == weights->ne[0] && x->ne[2] == 1 && x->ne[3] == 1 &&
         x->nb[0] == sizeof(float) && x->nb[1] % sizeof(float) == 0;
}

ggml_tensor* q8MatMul(ggml_context* ctx, ggml_tensor* weights, ggml_tensor* x) {
  ggml_tensor* args[] = {weights, x};
  return ggml_custom_4d(ctx, GGML_TYPE_F32, weights->ne[1], x->ne[1], 1, 1, args, 2, compute,
                        GGML_N_TASKS_MAX, nullptr);
}

}  // namespace zarvo::seq2seq
