// Runs the pure-Python reference engine (ct2_ref.py, double precision) on a model folder, for
// differential checks of the seq2seq engine. Its numbers are computed at test time, never stored.
#pragma once

#include <string>
#include <vector>

#include "seq2seq/model.h"

namespace zarvo::seq2seq::test {

struct ReferenceCase {
  std::vector<std::string> source;
  std::vector<std::string> prefix;
  Options options;
};

struct ReferenceAnswer {
  std::vector<Hypothesis> cases;                  // tokens and normalised score
  std::vector<std::vector<double>> logProbs;      // per target token, end token included
};

// `compute`: "float" or "q8_0". `scored`: (source, target) pairs whose per-token log-probabilities
// are wanted. Fails the running test (and returns empty answers) when the reference cannot run.
ReferenceAnswer runReference(const std::string& modelDir, const std::string& compute,
                             const std::vector<ReferenceCase>& cases,
                             const std::vector<std::pair<std::vector<std::string>,
                                                         std::vector<std::string>>>& scored = {});

// The log-probabilities of the first `tokens` tokens the model picks greedily after the forced
// `prefix`, in order. Greedy search with length penalty 0 scores the plain sum of the free tokens'
// log-probabilities, so decoding k of them gives the sum of the first k.
std::vector<double> tokenLogProbs(const Model& model, const std::vector<std::string>& source,
                                  const std::vector<std::string>& prefix, size_t tokens);

// The fixtures' test models, by folder below ZARVO_FIXTURES/ct2.
std::string fixtureModel(const std::string& name);

std::vector<std::string> split(const std::string& text);

}  // namespace zarvo::seq2seq::test
