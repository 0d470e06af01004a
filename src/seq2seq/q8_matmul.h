// A ggml graph node multiplying Q8_0 weights by several float columns with the kernels of
// q8_kernels.h: every weight block is decoded once for all columns. ggml's own product decodes it
// once per column, which makes beam search and the encoder cost nearly as many weight passes as
// they have columns.
#pragma once

#include <ggml.h>

namespace zarvo::seq2seq {

// Whether q8MatMul takes these operands: Q8_0 weights [in, out] and a float32 [in, columns]
// whose rows are contiguous.
bool q8MatMulFits(const ggml_tensor* weights, const ggml_tensor* x);

// [out, columns] float32 = weights · x, as ggml_mul_mat(weights, x) computes it (the numerics of
// q8_kernels.h). Runs on the backend's threads, each taking a share of the weight rows.
ggml_tensor* q8MatMul(ggml_context* ctx, ggml_tensor* weights, ggml_tensor* x);

}  // namespace zarvo::seq2seq
