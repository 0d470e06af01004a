// The batched Q8_0 kernels against the float product, against each other, and as a graph node
// against ggml's own Q8_0 product, whose numerics the engine's int8 mode keeps.
#include "seq2seq/q8_kernels.h"

#include <ggml-alloc.h>
#include <ggml-backend.h>
#include <ggml.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <random>

#include "seq2seq/q8_matmul.h"

namespace zarvo::seq2seq {
namespace {

struct Problem {
  size_t rows, blocks, columns;
  std::vector<float> weights;  // row-major [rows, blocks * 32], the values the blocks hold
  std::vector<Q8Block> q8;
  std::vector<float> x;        // column-major [columns, blocks * 32]
};

// Weights with a scale per block spanning four orders of magnitude and codes covering [-128, 127]
// (an int8 model file may hold -128, which no quantiser makes); columns with an outlier channel,
// as real activations have.
Problem problem(size_t rows, size_t blocks, size_t columns, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> code(-128, 127);
  std::uniform_real_distribution<float> unit(-1, 1);
  Problem p{rows, blocks, columns, {}, {}, {}};
  const size_t k = blocks * 32;
  p.q8.resize(rows * blocks);
  p.weights.resize(rows * k);
  for (size_t i = 0; i < p.q8.size(); ++i) {
    const float d = std::pow(10.0f, -4.0f + 3.0f * (unit(random) + 1) / 2);
    p.q8[i].d = ggml_fp32_to_fp16(d);
    for (size_t j = 0; j < 32; ++j) {
      p.q8[i].qs[j] = static_cast<int8_t>(code(random));
      p.weights[i * 32 + j] = ggml_fp16_to_fp32(p.q8[i].d) * p.q8[i].qs[j];
    }
  }
  p.x.resize(columns * k);
  for (float& v : p.x) v = unit(random);
  for (size_t c = 0; c < columns; ++c) p.x[c * k + 5] = 40;
  return p;
}

std::vector<float> run(Q8Kernel kernel, const Problem& p) {
  Q8Columns columns;
  quantizeColumns(kernel, p.x.data(), p.blocks * 32, p.columns, p.blocks, columns);
  std::vector<float> y(p.rows * p.columns, NAN);
  q8RowsTimesColumns(kernel, p.q8, columns, y.data(), p.rows);
  return y;
}

// Shapes: one block, the tile widths 1 to 4 and their remainders, a long row.
const size_t kShapes[][3] = {{3, 1, 1}, {17, 2, 2}, {9, 3, 3}, {33, 4, 4}, {5, 7, 5}, {6, 64, 9}};

// The SIMD kernels' tiles: every column count up to two tiles and a remainder; rows whose blocks
// fill whole groups of eight, end in a part group, or have fewer than one; row counts below one
// block of prepared rows and across several; rows too wide for three or four columns to stay in
// the first-level cache, which are taken a chunk of groups at a time, the last chunk a part one.
std::vector<std::array<size_t, 3>> tileShapes() {
  std::vector<std::array<size_t, 3>> shapes;
  for (size_t blocks : {1, 5, 8, 13, 24}) {
    for (size_t columns = 1; columns <= 9; ++columns) {
      shapes.push_back({columns % 2 ? 7u : 37u, blocks, columns});
    }
  }
  for (size_t columns : {3, 4}) shapes.push_back({37, 261, columns});
  return shapes;
}

TEST(Q8Kernels, PortableKernelIsTheFloatProductWithinQuantisationError) {
  for (const auto& [rows, blocks, columns] : kShapes) {
    const Problem p = problem(rows, blocks, columns, 1);
    const std::vector<float> y = run(Q8Kernel::portable, p);
    const size_t k = blocks * 32;
    for (size_t c = 0; c < columns; ++c) {
      for (size_t r = 0; r < rows; ++r) {
        // Each activation code is off by at most half a step, 1/127 of its block's largest value,
        // and the block's scale by half-precision rounding.
        double exact = 0, bound = 1e-6;
        for (size_t i = 0; i < k; ++i) {
          double amax = 0;
          for (size_t j = i / 32 * 32; j < i / 32 * 32 + 32; ++j) amax = std::max(amax, std::fabs(double(p.x[c * k + j])));
          const double w = p.weights[r * k + i], x = p.x[c * k + i];
          exact += w * x;
          bound += std::fabs(w) * (0.5 * amax / 127 + std::fabs(x) * 1e-3);
        }
        EXPECT_NEAR(y[c * rows + r], exact, bound) << rows << "x" << k << " col " << c;
      }
    }
  }
}

TEST(Q8Kernels, EveryKernelThisProcessorRunsAgreesWithThePortableOne) {
  for (Q8Kernel kernel : {Q8Kernel::avx2, Q8Kernel::avx512vnni}) {
    if (!q8KernelRuns(kernel)) {
      std::printf("kernel %d: not run by this processor\n", static_cast<int>(kernel));
      continue;
    }
    for (const auto& [rows, blocks, columns] : tileShapes()) {
      const Problem p = problem(rows, blocks, columns, 2);
      const std::vector<float> expected = run(Q8Kernel::portable, p);
      const std::vector<float> actual = run(kernel, p);
      // The same integer sums, added in another order: the rounding grows with their number.
      const float tolerance = 1e-5f * std::max(1.0f, static_cast<float>(blocks) / 32);
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance * (1 + std::fabs(expected[i])))
            << "kernel " << static_cast<int>(kernel) << ", " << rows << "x" << blocks * 32 << ", " << i;
      }
    }
  }
  EXPECT_TRUE(q8KernelRuns(bestQ8Kernel()));
}

// Blocks of special values, each pattern repeated to fill its 32 values: zeros, signed zeros, not
// a number, infinities, each among ordinary values, the largest floats (the scale overflows half
// precision), values so small that 127 / amax overflows, subnormals beside a block maximum whose
// scale is a subnormal half, and exact ties (amax 127, so the products are the values).
std::vector<float> specialColumn() {
  const float nan = NAN, inf = INFINITY;
  const std::vector<std::vector<float>> patterns = {
      {0.0f}, {0.0f, -0.0f}, {nan}, {1, -2, -nan, 3}, {inf, -inf}, {1, inf, -5},
      {FLT_MAX, -FLT_MAX, 1}, {1e-38f, -1e-40f, FLT_TRUE_MIN}, {1e-6f, -1e-40f, 3e-6f},
      {127, 0.5f, 1.5f, 2.5f, -0.5f, -2.5f, 126.5f}};
  std::vector<float> column;
  for (const auto& pattern : patterns) {
    for (size_t i = 0; i < 32; ++i) column.push_back(pattern[i % pattern.size()]);
  }
  return column;
}

TEST(Q8Kernels, PortableQuantiserRoundsTiesToEvenAndGivesCodeZeroToValuesNotFinite) {
  const std::vector<float> x = specialColumn();
  Q8Columns q;
  quantizeColumns(Q8Kernel::portable, x.data(), x.size(), 1, x.size() / 32, q);
  const int8_t* nanAmongValues = &q.codes[3 * 32];
  EXPECT_EQ((std::vector<int>{42, -85, 0, 127}), std::vector<int>(nanAmongValues, nanAmongValues + 4));
  EXPECT_EQ(q.scales[2], 0.0f);                                  // all not a number
  EXPECT_EQ(q.scales[3], ggml_fp16_to_fp32(ggml_fp32_to_fp16(3.0f / 127)));
  EXPECT_EQ(q.codes[5 * 32 + 1], 0);                             // inf, in a block scaled inf
  EXPECT_TRUE(std::isinf(q.scales[5]));
  const int8_t* ties = &q.codes[9 * 32];
  EXPECT_EQ((std::vector<int>{127, 0, 2, 2, 0, -2, 126}), std::vector<int>(ties, ties + 7));
}

// Random columns of every block count the SIMD kernels treat apart, at a stride beyond their width,
// with magnitudes from subnormal to huge, then the special values.
TEST(Q8Kernels, EveryQuantiserThisProcessorRunsGivesThePortableOnesBits) {
  std::mt19937 random(4);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-150, 127);
  struct Case {
    size_t blocks, columns, stride;
    std::vector<float> x;
  };
  std::vector<Case> cases;
  for (size_t blocks : {1, 5, 8, 13, 24}) {
    Case c{blocks, 3, blocks * 32 + 5, {}};
    c.x.resize(c.columns * c.stride);
    for (size_t i = 0; i < c.x.size(); i += 32) {
      const float magnitude = std::ldexp(1.0f, exponent(random));
      for (size_t j = i; j < std::min(i + 32, c.x.size()); ++j) c.x[j] = unit(random) * magnitude;
    }
    cases.push_back(std::move(c));
  }
  const std::vector<float> special = specialColumn();
  cases.push_back({special.size() / 32, 1, special.size(), special});
  for (Q8Kernel kernel : {Q8Kernel::avx2, Q8Kernel::avx512vnni}) {
    if (!q8KernelRuns(kernel)) continue;
    for (const Case& c : cases) {
      Q8Columns expected, actual;
      quantizeColumns(Q8Kernel::portable, c.x.data(), c.stride, c.columns, c.blocks, expected);
      quantizeColumns(kernel, c.x.data(), c.stride, c.columns, c.blocks, actual);
      const std::string where = "kernel " + std::to_string(static_cast<int>(kernel)) + ", " +
                                std::to_string(c.blocks) + " blocks";
      EXPECT_EQ(actual.codes, expected.codes) << where;
      ASSERT_EQ(actual.scales.size(), expected.scales.size()) << where;
      for (size_t i = 0; i < expected.scales.size(); ++i) {
        EXPECT_EQ(std::bit_cast<uint32_t>(actual.scales[i]), std::bit_cast<uint32_t>(expected.scales[i]))
            << where << ", block " << i;
      }
    }
  }
}

// The node with each kernel this processor runs, on the CPU backend with several threads, against
// ggml_mul_mat of the same operands, followed by ggml's own bias add, ReLU and residual add where
// the node does them.
TEST(Q8Kernels, GraphNodeMatchesGgmlsOwnQ8ProductAndItsEpilogue) {
  ggml_backend_t backend = ggml_backend_init_by_type(GGML_BACKEND_DEVICE_TYPE_CPU, nullptr);
  ASSERT_NE(backend, nullptr);
  ggml_backend_reg_t reg = ggml_backend_dev_backend_reg(ggml_backend_get_device(backend));
  auto setThreads = reinterpret_cast<ggml_backend_set_n_threads_t>(
      ggml_backend_reg_get_proc_address(reg, "ggml_backend_set_n_threads"));
  ASSERT_NE(setThreads, nullptr);
  struct Steps {
    bool bias, relu, residual;
  };
  const Steps table[] = {{false, false, false}, {true, true, false}, {true, false, true}, {false, true, true}};
  for (int threads : {1, 3}) {
    setThreads(backend, threads);
    // 70 rows: shares of 16-row grains that do not divide evenly; a strided column view.
    const Problem p = problem(70, 8, 6, 3);
    const int64_t k = 256;
    ggml_init_params params{ggml_tensor_overhead() * 64 + ggml_graph_overhead(), nullptr, true};
    ggml_context* ctx = ggml_init(params);
    ggml_tensor* w = ggml_new_tensor_2d(ctx, GGML_TYPE_Q8_0, k, 70);
    ggml_tensor* xs = ggml_new_tensor_2d(ctx, GGML_TYPE_F32, k, 7);
    ggml_tensor* bias = ggml_new_tensor_1d(ctx, GGML_TYPE_F32, 70);
    ggml_tensor* residual = ggml_new_tensor_2d(ctx, GGML_TYPE_F32, 70, 6);
    ggml_backend_buffer_t buffer = ggml_backend_alloc_ctx_tensors(ctx, backend);
    ggml_backend_tensor_set(w, p.q8.data(), 0, p.q8.size() * sizeof(Q8Block));
    ggml_backend_tensor_set(xs, p.x.data(), 0, p.x.size() * sizeof(float));
    // Values around the products' size, so that ReLU cuts some and keeps others.
    ggml_backend_tensor_set(bias, p.x.data() + 3, 0, 70 * sizeof(float));
    ggml_backend_tensor_set(residual, p.x.data() + 5, 0, 70 * 6 * sizeof(float));
    ggml_tensor* x = ggml_view_2d(ctx, xs, k, 6, xs->nb[1], 0);
    struct Pair {
      ggml_tensor *ours, *theirs;
      Q8Kernel kernel;
      size_t steps;
    };
    std::vector<Pair> pairs;
    ggml_cgraph* graph = ggml_new_graph(ctx);
    for (size_t t = 0; t < std::size(table); ++t) {
      const Steps& s = table[t];
      const Epilogue epilogue{s.bias ? bias : nullptr, s.relu, s.residual ? residual : nullptr};
      ASSERT_TRUE(q8MatMulFits(w, x, epilogue));
      ggml_tensor* theirs = ggml_mul_mat(ctx, w, x);
      if (s.bias) theirs = ggml_add(ctx, theirs, bias);
      if (s.relu) theirs = ggml_relu(ctx, theirs);
      if (s.residual) theirs = ggml_add(ctx, theirs, residual);
      ggml_build_forward_expand(graph, theirs);
      for (Q8Kernel kernel : {Q8Kernel::portable, Q8Kernel::avx2, Q8Kernel::avx512vnni}) {
        if (!q8KernelRuns(kernel)) continue;
        pairs.push_back({q8MatMul(ctx, kernel, w, x, epilogue), theirs, kernel, t});
        ggml_build_forward_expand(graph, pairs.back().ours);
      }
    }
    ggml_gallocr_t allocator = ggml_gallocr_new(ggml_backend_get_default_buffer_type(backend));
    ASSERT_TRUE(ggml_gallocr_alloc_graph(allocator, graph));
    ASSERT_EQ(ggml_backend_graph_compute(backend, graph), GGML_STATUS_SUCCESS);
    for (const Pair& pair : pairs) {
      std::vector<float> a(70 * 6), b(70 * 6);
      ggml_backend_tensor_get(pair.ours, a.data(), 0, a.size() * sizeof(float));
      ggml_backend_tensor_get(pair.theirs, b.data(), 0, b.size() * sizeof(float));
      for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i], b[i], 1e-5f * (1 + std::fabs(b[i])))
            << threads << " threads, kernel " << static_cast<int>(pair.kernel) << ", epilogue "
            << pair.steps << ", " << i;
      }
    }
    ggml_gallocr_free(allocator);
    ggml_backend_buffer_free(buffer);
    ggml_free(ctx);
  }
  ggml_backend_free(backend);
}

}  // namespace
}  // namespace zarvo::seq2seq
