/*
 * Puts questions to a separate Python engine and hands its answers to the tests as plain structs.
 * runReference writes the cases and the scored pairs as one JSON request to a temporary file,
 * feeds that to the driver script's standard input and reads the JSON answer back through a pipe.
 * Answers are paired with requests by position alone. tokenLogProbs supplies the engine's side of
 * the same comparison by decoding again and again with a growing limit.
 */
#include "seq2seq/reference.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace zarvo::seq2seq::test {

std::string fixtureModel(const std::string& name) {
  return std::string(ZARVO_FIXTURES) + "/ct2/" + name;
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> tokens;
  std::istringstream in(text);
  for (std::string t; in >> t;) tokens.push_back(t);
  return tokens;
}

std::vector<double> tokenLogProbs(const Model& model, const std::vector<std::string>& source,
                                  const std::vector<std::string>& prefix, size_t tokens) {
  std::vector<double> out;
  double previous = 0;
  for (size_t k = 1; k <= tokens; ++k) {
    Options o;
    o.beam_size = 1;
    o.return_scores = true;
    o.length_penalty = 0;
    // The limit counts the forced prefix too: two prefix tokens and k = 3 give 5, which leaves
    // three free tokens.
    o.max_decoding_length = static_cast<int>(prefix.size() + k);
    const double total = model.translate(source, prefix, o)->score;
    // Totals of -0.1, -0.3 and -0.6 become -0.1, -0.2 and -0.3.
    out.push_back(total - previous);
    previous = total;
  }
  return out;
}

ReferenceAnswer runReference(
    const std::string& modelDir, const std::string& compute, const std::vector<ReferenceCase>& cases,
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>& scored) {
  nlohmann::json request{{"model", modelDir}, {"compute", compute}};
  request["cases"] = nlohmann::json::array();
  for (const auto& c : cases) {
    const Options& o = c.options;
    request["cases"].push_back(
        {{"source", c.source},
         {"prefix", c.prefix},
         {"options",
          {{"beam_size", o.beam_size},
           {"patience", o.patience},
           {"length_penalty", o.length_penalty},
           {"max_input_length", o.max_input_length},
           {"max_decoding_length", o.max_decoding_length},
           {"min_decoding_length", o.min_decoding_length},
           {"no_repeat_ngram_size", o.no_repeat_ngram_size},
           {"return_end_token", o.return_end_token}}}});
  }
  request["scores"] = nlohmann::json::array();
  for (const auto& [source, target] : scored) {
    request["scores"].push_back({{"source", source}, {"target", target}});
  }
  char requestPath[] = "/tmp/seq2seq-ref-XXXXXX";
  // mkstemp overwrites the X's in place, so the path must be a writable array.
  const int fd = mkstemp(requestPath);
  EXPECT_GE(fd, 0);
  close(fd);
  // The unnamed stream closes at the end of this statement, so the request is on disk before the
  // driver starts reading.
  std::ofstream(requestPath) << request.dump();
  const std::string command = std::string("python3 '") + ZARVO_SEQ2SEQ_TESTS + "/ct2_ref_driver.py' '" +
                              ZARVO_CT2_TOOLS + "' < '" + requestPath + "'";
  ReferenceAnswer answer;
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  if (pipe != nullptr) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
  }
  std::remove(requestPath);
  // With exceptions off, empty or broken output parses to a discarded value, which the object
  // check below turns into a test failure.
  auto json = nlohmann::json::parse(output, nullptr, false);
  if (!json.is_object()) {
    // This does not stop the caller, which must check the answer's size before indexing it.
    ADD_FAILURE() << "the reference engine gave no answer: " << output.substr(0, 500);
    return answer;
  }
  for (const auto& c : json["cases"]) {
    answer.cases.push_back({c["tokens"].get<std::vector<std::string>>(), c["score"].get<float>()});
  }
  for (const auto& s : json["scores"]) answer.logProbs.push_back(s.get<std::vector<double>>());
  return answer;
}

}  // namespace zarvo::seq2seq::test
