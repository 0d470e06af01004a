// Products of Q8_0 weight rows with several activation columns at once: each weight block is
// loaded and decoded once for every column, where ggml's own kernel reads it once per column.
// The numerics are ggml's: columns are quantised per 32-value block with a half-precision scale
// (rounded to nearest), and each block's integer dot product is scaled by both blocks' scales.
//
// Kernels, each with its column quantiser: portable C++, AVX2 (with FMA and F16C) and AVX-512
// VNNI, each compiled for its own instruction set by function attributes; the best one the
// processor runs is chosen at run time.
// Every function is pure and may run on any number of threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zarvo::seq2seq {

// ggml's Q8_0 block: a half-precision scale and 32 codes.
struct Q8Block {
  uint16_t d;
  int8_t qs[32];
};
static_assert(sizeof(Q8Block) == 34);

enum class Q8Kernel { portable, avx2, avx512vnni };

// The fastest kernel this processor runs.
Q8Kernel bestQ8Kernel();
// Whether this processor runs `kernel`.
bool q8KernelRuns(Q8Kernel kernel);

// Columns quantised for the kernels: column c's block b has codes codes[(c * blocks + b) * 32 ...]
// and scale scales[c * blocks + b] (the half-precision value, widened).
struct Q8Columns {
  size_t columns = 0;
  size_t blocks = 0;  // per column
  std::vector<int8_t> codes;
  std::vector<float> scales;
};

// Quantises `columns` float columns of `blocks` * 32 values each, column c starting at
// x + c * stride (floats), into `out` (its vectors reused), with `kernel`'s instruction set. Per
// block: amax = the largest |value| (values that are not a number passed over), codes =
// round-to-nearest-even(value * (amax != 0 ? 127 / amax : 0)), where a product that is not a
// finite number gets code 0, and scale = amax / 127 rounded to half precision. Every kernel gives
// the same bits.
void quantizeColumns(Q8Kernel kernel, const float* x, size_t stride, size_t columns, size_t blocks,
                     Q8Columns& out);

// y[c * yStride + r] = row r of `rows` (rows.size() / x.blocks consecutive rows) · column c of x,
// for every column of x. rows.size() must be a multiple of x.blocks.
void q8RowsTimesColumns(Q8Kernel kernel, std::span<const Q8Block> rows, const Q8Columns& x,
                        float* y, size_t yStride);

}  // namespace zarvo::seq2seq
