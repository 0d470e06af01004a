#include "seq2seq/decoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "seq2seq/log_sum_exp.h"

namespace zarvo::seq2seq {

namespace {

constexpr float kLowest = std::numeric_limits<float>::lowest();
constexpr float kDead = -1e10f;  // the score of a candidate that must never win

// The end token is refused before the minimum length; an n-gram that already occurred may not
// be completed again.
void constrain(float* logits, int step, const std::vector<int32_t>& sequence, int32_t end,
               const Options& options) {
  if (step < options.min_decoding_length) logits[end] = kLowest;
  const auto n = static_cast<size_t>(std::max(0, options.no_repeat_ngram_size));
  if (n == 0 || sequence.size() < n) return;
  const size_t tail = sequence.size() - (n - 1);
  for (size_t i = 0; i + n <= sequence.size(); ++i) {
    if (std::equal(sequence.begin() + static_cast<ptrdiff_t>(i),
                   sequence.begin() + static_cast<ptrdiff_t>(i + n - 1),
                   sequence.begin() + static_cast<ptrdiff_t>(tail))) {
      logits[sequence[i + n - 1]] = kLowest;
    }
  }
}

bool stopAsked(const Options& options) { return options.stop && options.stop(); }

Decoded stoppedEarly() {
  Decoded out;
  out.stopped = true;
  return out;
}

float normalised(float score, size_t length, float penalty) {
  return score / std::pow(static_cast<float>(length), penalty);
}

struct Candidate {
  float score;
  int beam;
  int32_t token;
};

// Higher score first; equal scores keep the lower (beam, token) position.
bool better(const Candidate& a, const Candidate& b, size_t vocabulary) {
  if (a.score != b.score) return a.score > b.score;
  return a.beam * vocabulary + static_cast<size_t>(a.token) <
         b.beam * vocabulary + static_cast<size_t>(b.token);
}

// Appends the best `count` candidates of one beam's row (score base + logit) to `out` in the order
// of `better`: they are the only ones of this row that can be among the best `count` of all rows.
// One pass; a candidate only enters when it beats the worst kept, so equal scores keep the
// lower token.
void bestOfRow(const float* row, size_t vocabulary, float base, int beam, size_t count,
               std::vector<Candidate>& out) {
  const size_t first = out.size();
  count = std::min(count, vocabulary);
  if (count == 0) return;
  auto place = [&](size_t at) {
    for (; at > first && out[at - 1].score < out[at].score; --at) std::swap(out[at - 1], out[at]);
  };
  size_t token = 0;
  for (; token < count; ++token) {
    out.push_back({base + row[token], beam, static_cast<int32_t>(token)});
    place(out.size() - 1);
  }
  float worst = out.back().score;
  auto consider = [&](size_t token) {
    const float score = base + row[token];
    if (!(score > worst)) return;
    out.back() = {score, beam, static_cast<int32_t>(token)};
    place(out.size() - 1);
    worst = out.back().score;
  };
  // Eight tokens at a time while none of them beats the worst kept, which after the first few
  // thousand tokens is nearly always so: a row then costs a few vector instructions per eight
  // tokens instead of a comparison and branch per token. The sums are the same as one at a time.
  using Floats = float __attribute__((vector_size(16)));
  using Masks = int32_t __attribute__((vector_size(16)));
  for (; token + 8 <= vocabulary; token += 8) {
    Floats low, high;
    std::memcpy(&low, row + token, sizeof low);
    std::memcpy(&high, row + token + 4, sizeof high);
    const Masks above = (low + base > worst) | (high + base > worst);
    uint64_t any[2];
    std::memcpy(any, &above, sizeof any);
    if ((any[0] | any[1]) == 0) continue;
    for (size_t t = token; t < token + 8; ++t) consider(t);
  }
  for (; token < vocabulary; ++token) consider(token);
}

Decoded greedy(StepDecoder& decoder, size_t vocabulary, int32_t start,
               const std::vector<int32_t>& prefix, int32_t end, const Options& options) {
  Decoded out;
  const int forced = static_cast<int>(prefix.size());
  std::vector<int32_t> input{start};
  std::vector<Candidate> top;
  float score = 0;
  for (int step = 0; step < options.max_decoding_length; ++step) {
    if (stopAsked(options)) return stoppedEarly();
    const std::span<float> logits = decoder.step(input, step);
    int32_t best;
    float logProb = 0;
    if (step < forced) {
      best = prefix[static_cast<size_t>(step)];
    } else {
      constrain(logits.data(), step, out.ids, end, options);
      // The first of the largest logits: one beam's best candidate.
      top.clear();
      bestOfRow(logits.data(), vocabulary, 0.0f, 0, 1, top);
      best = top[0].token;
      if (options.return_scores) logProb = logits[best] - logSumExp(logits.data(), vocabulary);
    }
    out.ids.push_back(best);
    score += logProb;
    if ((best == end && step >= forced) || step + 1 == options.max_decoding_length) break;
    input[0] = best;
  }
  if (options.return_scores && !out.ids.empty()) {
    out.score = normalised(score, out.ids.size(), options.length_penalty);
  }
  return out;
}

struct Beam {
  float score = 0;
  std::vector<int32_t> ids;
};

Decoded beamSearch(StepDecoder& decoder, size_t vocabulary, int32_t start,
                   const std::vector<int32_t>& prefix, int32_t end, const Options& options) {
  const auto width = static_cast<size_t>(options.beam_size);
  const size_t pool = 2 * width;
  const int forced = static_cast<int>(prefix.size());
  const size_t enough = std::max<size_t>(
      1, static_cast<size_t>(std::lround(static_cast<double>(width) * options.patience)));
  std::vector<Beam> beams(1);
  std::vector<int32_t> inputs{start};
  std::vector<Beam> finished;
  bool topFinished = false;
  std::vector<Candidate> candidates;
  auto order = [vocabulary](const Candidate& a, const Candidate& b) {
    return better(a, b, vocabulary);
  };

  for (int step = 0; step < options.max_decoding_length; ++step) {
    if (stopAsked(options)) return stoppedEarly();
    const std::span<float> logits = decoder.step(inputs, step);
    // The best 2B continuations over every beam.
    candidates.clear();
    for (size_t b = 0; b < beams.size(); ++b) {
      float* row = logits.data() + b * vocabulary;
      constrain(row, step, beams[b].ids, end, options);
      const float base = beams[b].score - logSumExp(row, vocabulary);
      bestOfRow(row, vocabulary, base, static_cast<int>(b), pool, candidates);
    }
    std::sort(candidates.begin(), candidates.end(), order);
    if (candidates.size() > pool) candidates.resize(pool);

    if (step < forced) {
      for (size_t k = 0; k < candidates.size(); ++k) {
        candidates[k] = {k == 0 ? 0.0f : kDead, 0, prefix[static_cast<size_t>(step)]};
      }
    } else if (step == forced) {
      // Secondary beams may not end at the first free step.
      for (size_t k = 1; k < candidates.size(); ++k) {
        if (candidates[k].token == end) candidates[k] = {kDead, candidates[k].beam, 0};
      }
    }

    const bool lastStep = step + 1 == options.max_decoding_length;
    std::vector<Beam> next;
    std::vector<int> parents;
    std::vector<int32_t> nextInputs;
    size_t spare = std::min(width, candidates.size());
    for (size_t k = 0; k < std::min(width, candidates.size()); ++k) {
      const Candidate& c = candidates[k];
      size_t chosen = k;
      if ((c.token == end && step >= forced) || lastStep) {
        if (k == 0) topFinished = true;
        Beam done{c.score, beams[static_cast<size_t>(c.beam)].ids};
        done.ids.push_back(c.token);
        finished.push_back(std::move(done));
        for (size_t j = spare; j < candidates.size(); ++j) {
          if (candidates[j].token != end) {
            chosen = j;
            spare = j + 1;
            break;
          }
        }
      }
      const Candidate& kept = candidates[chosen];
      Beam beam{kept.score, beams[static_cast<size_t>(kept.beam)].ids};
      beam.ids.push_back(kept.token);
      next.push_back(std::move(beam));
      parents.push_back(kept.beam);
      nextInputs.push_back(kept.token);
    }

    bool done;
    if (lastStep) {
      done = true;
    } else if (options.length_penalty == 0) {
      done = topFinished && !finished.empty();
    } else {
      done = finished.size() >= enough;
    }
    if (done) break;
    decoder.reorder(parents);
    beams = std::move(next);
    inputs = std::move(nextInputs);
  }

  Decoded out;
  bool first = true;
  for (const Beam& h : finished) {
    const float s = normalised(h.score, h.ids.size(), options.length_penalty);
    if (first || s > out.score) {
      out.ids = h.ids;
      out.score = s;
      first = false;
    }
  }
  if (!options.return_scores) out.score = 0;
  return out;
}

}  // namespace

Decoded decode(StepDecoder& decoder, size_t vocabulary, int32_t start,
               const std::vector<int32_t>& prefix, int32_t end, const Options& options) {
  if (options.beam_size <= 1) return greedy(decoder, vocabulary, start, prefix, end, options);
  return beamSearch(decoder, vocabulary, start, prefix, end, options);
}

}  // namespace zarvo::seq2seq
