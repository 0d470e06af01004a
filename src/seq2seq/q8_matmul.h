// A ggml graph node multiplying Q8_0 weights by several float columns with the kernels of
// q8_kernels.h: every weight block is decoded once for all columns. ggml's own product decodes it
// once per column, which makes beam search and the encoder cost nearly as many weight passes as
// they have columns.
//
// The node also adds a bias, applies ReLU and adds a residual on the rows it has just written,
// which would otherwise be three more nodes, each a pass over the result and a wait for every
// thread.
#pragma once

#include <ggml.h>

#include "seq2seq/q8_kernels.h"

namespace zarvo::seq2seq {

// What is done to the product, in this order: + bias (float32 [out], added to every column),
// ReLU (negative and NaN values become 0), + residual (float32 [out, columns], rows contiguous).
struct Epilogue {
  ggml_tensor* bias = nullptr;
  bool relu = false;
  ggml_tensor* residual = nullptr;
};

// Whether q8MatMul takes these operands: Q8_0 weights [in, out] and a float32 [in, columns]
// whose rows are contiguous, and an epilogue whose tensors have the shapes above.
bool q8MatMulFits(const ggml_tensor* weights, const ggml_tensor* x, const Epilogue& epilogue);

// [out, columns] float32 = the epilogue applied to weights · x, as the same ggml operations
// (ggml_mul_mat, ggml_add, ggml_relu, ggml_add) compute it, with the numerics of q8_kernels.h.
// The node multiplies with `kernel`, which must be one this processor runs (bestQ8Kernel() but for
// a bench measuring a lesser processor's path on this one). Runs on the backend's threads, each
// taking a share of the weight rows.
ggml_tensor* q8MatMul(ggml_context* ctx, Q8Kernel kernel, ggml_tensor* weights, ggml_tensor* x,
                      const Epilogue& epilogue);

}  // namespace zarvo::seq2seq
