// Greedy and beam search over a decoder that yields logits one step at a time, with CTranslate2's
// rules: the target prefix is forced one step at a time and scores restart after it, the end
// token is refused before the minimum length and for secondary beams at the first free step,
// finished beams are refilled from the 2B best candidates, and decoding stops after
// round(B * patience) finished hypotheses or at the maximum length (prefix counted).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "seq2seq/model.h"

namespace zarvo::seq2seq {

class StepDecoder {
 public:
  virtual ~StepDecoder() = default;
  // Logits for step `step`, row-major [tokens.size(), vocabulary], valid until the next call; the
  // caller may modify them.
  virtual std::span<float> step(const std::vector<int32_t>& tokens, int step) = 0;
  // The next step's beam i continues the last step's beam parents[i].
  virtual void reorder(const std::vector<int>& parents) = 0;
};

struct Decoded {
  std::vector<int32_t> ids;  // prefix included; the end token when it ended one
  float score = 0;           // normalised log-probability (0 unless options.return_scores)
  bool stopped = false;      // options.stop asked to end it: ids empty, score 0
};

// `start` is fed at step 0 and is not part of the result. options.stop, when set, is asked before
// every step.
Decoded decode(StepDecoder& decoder, size_t vocabulary, int32_t start,
               const std::vector<int32_t>& prefix, int32_t end, const Options& options);

}  // namespace zarvo::seq2seq
