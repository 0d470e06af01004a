// The engine against the reference engine on small random models of NLLB's own layout, written at
// test time: tied embedding and output projection through aliases (with the int8 scale's implicit
// alias), the stored position table with its offset of 2, float32 scale_embeddings, decoder start
// "</s>" and a target language forced as prefix.
#include <gtest/gtest.h>

#include <thread>

#include "nllb_writer.h"
#include "seq2seq/model.h"
#include "seq2seq/reference.h"
#include "support/temp_home.h"

namespace zarvo::seq2seq {
namespace {

using test::split;

class NllbShaped : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new zarvo::test::TempDir;
    for (bool int8 : {false, true}) {
      nllb_writer::Shape shape;
      shape.encoder_layers = shape.decoder_layers = 2;
      shape.d_model = 64;
      shape.heads = 4;
      shape.ffn = 128;
      shape.vocabulary = 300;
      shape.int8 = int8;
      shape.seed = 7;
      std::string error;
      ASSERT_TRUE(nllb_writer::write(folder(int8), shape, nllb_writer::nllb_vocabulary({}), &error))
          << error;
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string folder(bool int8) { return (dir_->path() / (int8 ? "int8" : "float")).string(); }

  static std::unique_ptr<Model> load(bool int8, Compute compute) {
    auto model = Model::load(folder(int8), compute, 1);
    EXPECT_TRUE(model) << model.error().text;
    return model ? std::move(model).value() : nullptr;
  }

  static Options options(int beam) {
    Options o;
    o.beam_size = beam;
    o.return_scores = true;
    // Random weights seldom choose the end token; 20 steps outgrow the decoder's first cache.
    o.max_decoding_length = 20;
    return o;
  }

  // The caller's shape of an NLLB request: source language, pieces, "</s>"; target language.
  const std::vector<std::vector<std::string>> sources_ = {
      split("uzn_Latn madeupword3 madeupword40 madeupword7 madeupword81 </s>"),
      split("eng_Latn madeupword12 madeupword12 madeupword60 </s>")};
  const std::vector<std::string> prefix_ = {"fra_Latn"};

  static zarvo::test::TempDir* dir_;
};

zarvo::test::TempDir* NllbShaped::dir_ = nullptr;

TEST_F(NllbShaped, Float32LogProbabilitiesAndBeamsMatchTheReference) {
  const auto model = load(false, Compute::float32);
  ASSERT_TRUE(model);
  std::vector<test::ReferenceCase> cases;
  std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> scored;
  for (const auto& source : sources_) {
    for (int beam : {1, 2, 4}) cases.push_back({source, prefix_, options(beam)});
    scored.emplace_back(source, model->translate(source, prefix_, options(1))->tokens);
  }
  const auto reference = test::runReference(folder(false), "float", cases, scored);
  ASSERT_EQ(reference.cases.size(), cases.size());
  ASSERT_EQ(reference.logProbs.size(), sources_.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const Hypothesis mine = model->translate(cases[i].source, cases[i].prefix, cases[i].options).value();
    EXPECT_EQ(mine.tokens, reference.cases[i].tokens);
    EXPECT_NEAR(mine.score, reference.cases[i].score, 1e-4);
  }
  for (size_t i = 0; i < sources_.size(); ++i) {
    SCOPED_TRACE("source " + std::to_string(i));
    // The reference scores the forced language token too, which the engine gives no score, and
    // the end token after the last one, which the hypotheses cut at the length limit never reach.
    ASSERT_EQ(reference.logProbs[i].size(), 21u);
    const std::vector<double> expected(reference.logProbs[i].begin() + 1, reference.logProbs[i].end() - 1);
    const auto actual = test::tokenLogProbs(*model, sources_[i], prefix_, expected.size());
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(actual[k], expected[k], 1e-4) << "token " << k;
  }
}

TEST_F(NllbShaped, Int8TokensMatchTheQuantisedReference) {
  const auto model = load(true, Compute::int8);
  ASSERT_TRUE(model);
  std::vector<test::ReferenceCase> cases;
  for (const auto& source : sources_) {
    for (int beam : {1, 2}) cases.push_back({source, prefix_, options(beam)});
  }
  const auto reference = test::runReference(folder(true), "q8_0", cases);
  ASSERT_EQ(reference.cases.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(model->translate(cases[i].source, cases[i].prefix, cases[i].options)->tokens,
              reference.cases[i].tokens)
        << "case " << i;
  }
}

// The stop is asked before the encoder, between the operations of the encoder and of every step,
// and before every step, always on the translating thread; the translation ends at the ask that
// answers true, and the model translates as before afterwards.
TEST_F(NllbShaped, StopIsAskedInsideTheEncoderAndEveryStepAndEndsTheTranslationThere) {
  const auto loaded = Model::load(folder(true), Compute::int8, 3);
  ASSERT_TRUE(loaded) << loaded.error().text;
  const auto& model = loaded.value();
  const std::thread::id caller = std::this_thread::get_id();
  int asked = 0;
  bool elsewhere = false;
  auto stopAt = [&](int at) {
    asked = 0;
    return [&, at] {
      elsewhere |= std::this_thread::get_id() != caller;
      return ++asked == at;
    };
  };
  // Asks by the number of decoding steps: one before the encoder, E inside it, D per step.
  auto asksFor = [&](int steps) {
    Options o = options(1);
    o.max_decoding_length = steps;
    o.stop = stopAt(-1);
    model->translate(sources_[0], prefix_, o);
    return asked;
  };
  const int oneStep = asksFor(1);
  const int perStep = asksFor(2) - oneStep;
  const int inEncoder = oneStep - 1 - perStep;
  EXPECT_GE(inEncoder, 2) << "at least once per encoder layer";
  EXPECT_GE(perStep, 2) << "before the step and inside it";

  const Hypothesis full = model->translate(sources_[1], prefix_, options(2)).value();
  Options o = options(2);
  o.stop = stopAt(-1);
  model->translate(sources_[1], prefix_, o);
  const int all = asked;
  for (int at : {1, 2, 1 + inEncoder / 2, all / 2, all}) {
    SCOPED_TRACE("stop at ask " + std::to_string(at) + " of " + std::to_string(all));
    o.stop = stopAt(at);
    const Hypothesis h = model->translate(sources_[1], prefix_, o).value();
    EXPECT_TRUE(h.stopped);
    EXPECT_TRUE(h.tokens.empty());
    EXPECT_EQ(h.score, 0);
    EXPECT_EQ(asked, at) << "nothing runs after the stop";
    EXPECT_EQ(model->translate(sources_[1], prefix_, options(2))->tokens, full.tokens);
  }
  EXPECT_FALSE(elsewhere) << "asked on another thread";
}

// What the engine cannot compute comes back as the translation's error: nothing is thrown past it.
TEST_F(NllbShaped, ASentencePastThePositionTableIsAnInputError) {
  const auto model = load(true, Compute::int8);
  ASSERT_TRUE(model);
  Options o = options(1);
  o.max_input_length = 0;
  std::vector<std::string> source(1100, "madeupword3");
  source.insert(source.begin(), "eng_Latn");
  source.push_back("</s>");
  const auto r = model->translate(source, prefix_, o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, TranslateError::input) << r.error().text;
  EXPECT_TRUE(model->translate(sources_[0], prefix_, o)) << "a later sentence still translates";
}

}  // namespace
}  // namespace zarvo::seq2seq
