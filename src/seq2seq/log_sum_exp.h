// log(sum(exp(x))) over a row of logits, as the log-softmax of every decoding step needs it over
// the whole target vocabulary. Vectorised, eight lanes wide where the processor has AVX2 and FMA: the
// exponentials are float approximations within a few units in the last place, summed in float
// lanes over short blocks and in double across them, so the result stays within about 1e-7 of the
// exact value. Banned entries set to the lowest float count as 0. Pure function, safe on any
// thread.
#pragma once

#include <cstddef>

namespace zarvo::seq2seq {

// -infinity for an empty row; the maximum itself when it is not finite.
float logSumExp(const float* x, size_t n);

}  // namespace zarvo::seq2seq
