// The engine against the upstream test models and against the reference engine.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "seq2seq/decoding.h"
#include "seq2seq/model.h"
#include "seq2seq/reference.h"

namespace zarvo::seq2seq {
namespace {

using test::fixtureModel;
using test::split;

const char* const kFixtures[] = {
    "v1/aren-transliteration",    "v1/aren-transliteration-i16", "v2/aren-transliteration",
    "v2/aren-transliteration-i16", "v2/aren-transliteration-i8", "aren-v6-int8-f16"};

const std::string kSource = "آ ت ز م و ن";

// Loads each fixture and compute pair once, with one thread, and keeps it for the rest of the
// process. The returned reference stays valid as the map grows. A failed load throws, since a
// function returning a reference has no other way to report it, and leaves a null entry, so the
// next call tries again.
const Model& loaded(const std::string& fixture, Compute compute) {
  static std::map<std::pair<std::string, Compute>, std::unique_ptr<Model>> models;
  auto& model = models[{fixture, compute}];
  if (!model) {
    auto loaded = Model::load(fixtureModel(fixture), compute, 1);
    if (!loaded) throw std::runtime_error(fixture + ": " + loaded.error().text);
    model = std::move(loaded).value();
  }
  return *model;
}

// Asks for scores in every case, because most comparisons below read the score as well as the
// tokens.
Options withBeam(int beam) {
  Options o;
  o.beam_size = beam;
  o.return_scores = true;
  return o;
}

// The parameter is a fixture folder and the compute mode to load it in.
class EveryFixture : public testing::TestWithParam<std::tuple<const char*, Compute>> {};

TEST_P(EveryFixture, TransliteratesWithGreedyAndBeamSearch) {
  const auto [fixture, compute] = GetParam();
  const Model& model = loaded(fixture, compute);
  // Width 1 is greedy search and width 2 a true beam; both must reach the same letters.
  for (int beam : {1, 2}) {
    EXPECT_EQ(model.translate(split(kSource), {}, withBeam(beam))->tokens, split("a t z m o n"))
        << "beam " << beam;
  }
}

// Six fixtures by two compute modes make twelve runs.
INSTANTIATE_TEST_SUITE_P(Fixtures, EveryFixture,
                         testing::Combine(testing::ValuesIn(kFixtures),
                                          testing::Values(Compute::float32, Compute::int8)));

// Checks two things per source: the beam search's tokens and final score, and the greedy path's
// log-probabilities one token at a time, so that a score that is off can be traced to the token
// where it first departs.
TEST(Reference, Float32LogProbabilitiesAndBeamsMatchOnEveryFixture) {
  const std::vector<std::string> sources[] = {split(kSource), split("آ ز ز ا"),
                                              split("ب ي ر و ت")};
  for (const char* fixture : kFixtures) {
    SCOPED_TRACE(fixture);
    const Model& model = loaded(fixture, Compute::float32);
    std::vector<test::ReferenceCase> cases;
    std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> scored;
    for (const auto& source : sources) {
      cases.push_back({source, {}, withBeam(2)});
      // The reference scores the engine's own greedy output. tokenLogProbs below walks that same
      // greedy path again, so both lists speak of the same tokens.
      scored.emplace_back(source, model.translate(source, {}, withBeam(1))->tokens);
    }
    const auto reference = test::runReference(fixtureModel(fixture), "float", cases, scored);
    // Stops here when the reference could not run, as its lists are then empty and the loop would
    // index past their end.
    ASSERT_EQ(reference.cases.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      const Hypothesis mine = model.translate(cases[i].source, {}, cases[i].options).value();
      EXPECT_EQ(mine.tokens, reference.cases[i].tokens);
      EXPECT_NEAR(mine.score, reference.cases[i].score, 1e-4);
      const auto& expected = reference.logProbs[i];
      // The reference's list includes the end token, so it is one longer than the translation: the
      // six letters of kSource give seven values.
      const auto actual = test::tokenLogProbs(model, sources[i], {}, expected.size());
      for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(actual[k], expected[k], 1e-4) << "token " << k;
      }
    }
  }
}

// Compares tokens alone, not scores, with the reference running its own q8_0 arithmetic.
TEST(Reference, Int8TokensMatchTheQuantisedReference) {
  for (const char* fixture : {"v2/aren-transliteration", "v2/aren-transliteration-i8",
                              "aren-v6-int8-f16"}) {
    SCOPED_TRACE(fixture);
    const Model& model = loaded(fixture, Compute::int8);
    std::vector<test::ReferenceCase> cases;
    for (const char* source : {"آ ت ز م و ن", "ب ي ر و ت"}) {
      // The cases run source by source, greedy before beam, so a failure at case 2 means the
      // second source with greedy search.
      for (int beam : {1, 2}) cases.push_back({split(source), {}, withBeam(beam)});
    }
    const auto reference = test::runReference(fixtureModel(fixture), "q8_0", cases);
    ASSERT_EQ(reference.cases.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      EXPECT_EQ(model.translate(cases[i].source, {}, cases[i].options)->tokens,
                reference.cases[i].tokens)
          << "case " << i;
    }
  }
}

// Every decoding rule, checked against the reference on one model in float32, run on three threads
// so that the beams' cache reorder is shared out between them.
TEST(Reference, DecodingRules) {
  // One row of the table; the name appears in the trace of a failure.
  struct Case {
    const char* name;
    const char* source;
    std::vector<std::string> prefix;
    Options options;
  };
  // Starts from withBeam and lets the row change what it tests, so the other options stay at their
  // usual values.
  auto with = [](int beam, auto change) {
    Options o = withBeam(beam);
    change(o);
    return o;
  };
  const std::vector<Case> table = {
      {"prefix, greedy", "آ ت ز م و ن", {"e", "l"}, withBeam(1)},
      {"prefix, beam", "آ ت ز م و ن", {"e", "l"}, withBeam(2)},
      {"min length, greedy", "آ ز ز ا", {}, with(1, [](Options& o) { o.min_decoding_length = 8; })},
      {"min length, beam", "آ ز ز ا", {}, with(2, [](Options& o) { o.min_decoding_length = 8; })},
      {"max length, greedy", "آ ت ز م و ن", {}, with(1, [](Options& o) { o.max_decoding_length = 3; })},
      {"max length with prefix", "آ ت ز م و ن", {"e"},
       with(2, [](Options& o) { o.max_decoding_length = 3; })},
      {"input truncated", "آ ت ز م و ن", {}, with(2, [](Options& o) { o.max_input_length = 3; })},
      {"no repeated unigram", "آ ز ز ا", {}, with(2, [](Options& o) { o.no_repeat_ngram_size = 1; })},
      {"no repeated bigram, greedy", "ز ز ز ز ز ز", {},
       with(1, [](Options& o) { o.no_repeat_ngram_size = 2; })},
      {"length penalty 0", "ب ي ر و ت", {}, with(2, [](Options& o) { o.length_penalty = 0; })},
      {"length penalty 0, greedy", "ب ي ر و ت", {}, with(1, [](Options& o) { o.length_penalty = 0; })},
      {"patience 2", "ب ي ر و ت", {}, with(2, [](Options& o) { o.patience = 2; })},
      {"beam 4", "م ح م د", {}, withBeam(4)},
      {"end token kept", "آ ت ز م و ن", {}, with(2, [](Options& o) { o.return_end_token = true; })},
  };
  const std::string fixture = "v2/aren-transliteration";
  // Loaded apart from the shared models, which have a single thread.
  auto threaded = Model::load(fixtureModel(fixture), Compute::float32, 3);
  ASSERT_TRUE(threaded) << threaded.error().text;
  const Model& model = *threaded.value();
  std::vector<test::ReferenceCase> cases;
  // Keeps the table's order, so that one index finds the row, its case and the reference's answer.
  for (const Case& c : table) cases.push_back({split(c.source), c.prefix, c.options});
  const auto reference = test::runReference(fixtureModel(fixture), "float", cases);
  ASSERT_EQ(reference.cases.size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].name);
    const Hypothesis mine = model.translate(cases[i].source, cases[i].prefix, cases[i].options).value();
    EXPECT_EQ(mine.tokens, reference.cases[i].tokens);
    EXPECT_NEAR(mine.score, reference.cases[i].score, 1e-4);
  }
}

// Empty input, bare sentence markers and a language token behind the end marker all count as no
// content. The prefix then comes back unchanged with score 0, even though a beam search was asked
// for.
TEST(Decoding, SourceWithoutContentGivesThePrefixAloneWithoutRunningTheModel) {
  const Model& model = loaded("v2/aren-transliteration", Compute::float32);
  for (const char* source : {"", "</s>", "<s> </s>", "</s> ar_AR"}) {
    const Hypothesis h = model.translate(split(source), {"e", "l"}, withBeam(2)).value();
    EXPECT_EQ(h.tokens, split("e l")) << source;
    EXPECT_EQ(h.score, 0) << source;
  }
  // A language token before the sentence is content.
  EXPECT_GT(model.translate(split("ar_AR </s>"), {}, withBeam(1))->tokens.size(), 0u);
}

TEST(Decoding, TruncationKeepsTheEndOfSentence) {
  const Model& model = loaded("v2/aren-transliteration", Compute::float32);
  Options cut = withBeam(2);
  cut.max_input_length = 4;
  // Four tokens are allowed and the end marker takes one of them, so three letters survive out of
  // six.
  EXPECT_EQ(model.translate(split("آ ت ز م و ن </s>"), {}, cut)->tokens,
            model.translate(split("آ ت ز </s>"), {}, withBeam(2))->tokens);
  // A language token behind the end marker is kept along with it. The two use half of the limit of
  // four, which leaves two letters.
  EXPECT_EQ(model.translate(split("آ ت ز م و ن </s> ar"), {}, cut)->tokens,
            model.translate(split("آ ت </s> ar"), {}, withBeam(2))->tokens);
}

// A model keeps a finished sentence's buffers for the next one: a short sentence placed in the
// cross-attention buffer and grown caches of a longer one, with more beams, translates exactly as
// on a model that never ran another.
TEST(Decoding, ASentenceAfterALongerOneTranslatesAsAlone) {
  // Goes around the shared models on purpose: those may have translated other sentences already,
  // and this test needs one that has not.
  auto fresh = [] {
    auto loaded = Model::load(fixtureModel("v2/aren-transliteration"), Compute::float32, 1);
    if (!loaded) throw std::runtime_error(loaded.error().text);
    return std::move(loaded).value();
  };
  std::string longSource;
  // The space goes only between copies. Six copies of six letters make a source of 36 tokens.
  for (int i = 0; i < 6; ++i) longSource += std::string(i ? " " : "") + kSource;
  Options longOptions = withBeam(4);
  longOptions.min_decoding_length = 40;  // the caches grow twice
  // Lives through both rounds, so in the second round its buffers have already served three
  // sentences.
  const auto used = fresh();
  for (int beam : {1, 2}) {
    SCOPED_TRACE(beam);
    const Hypothesis alone = fresh()->translate(split("ب ي ر و ت"), {}, withBeam(beam)).value();
    // The translation itself is dropped; the run matters only for the buffers it leaves behind.
    used->translate(split(longSource), {}, longOptions);
    const Hypothesis after = used->translate(split("ب ي ر و ت"), {}, withBeam(beam)).value();
    EXPECT_EQ(after.tokens, alone.tokens);
    // Compared without a tolerance: leftover values or a different buffer size must not alter even
    // the last bit.
    EXPECT_EQ(after.score, alone.score);
  }
}

// Between sentences a model keeps no more than a model that ran only the largest recent sentence:
// a long source decoded briefly leaves its own cross-attention buffer to no one. That sentence
// again maps no buffer; once given back nothing stays, and the next sentence translates the same.
TEST(Decoding, KeepsWhatTheLargestRecentSentenceNeedsUntilReleased) {
  auto fresh = [] {
    auto loaded = Model::load(fixtureModel("v2/aren-transliteration"), Compute::float32, 1);
    if (!loaded) throw std::runtime_error(loaded.error().text);
    return std::move(loaded).value();
  };
  auto repeated = [](int times) {
    std::string source;
    for (int i = 0; i < times; ++i) source += std::string(i ? " " : "") + kSource;
    return split(source);
  };
  Options longOptions = withBeam(4);
  longOptions.min_decoding_length = 40;  // the caches grow twice
  Options briefOptions = withBeam(4);
  briefOptions.max_decoding_length = 2;
  // The two sentences strain different buffers. The first has 36 source tokens and decodes at
  // least 40, which grows the caches; the second has 360 source tokens but decodes at most 2,
  // which calls for a large cross-attention buffer and small caches.
  const std::vector<std::string> longSentence = repeated(6), longSource = repeated(60);

  const auto alone = fresh();
  alone->translate(longSentence, {}, longOptions);
  // The yardstick for the rest of the test: what stays behind when nothing but the long sentence
  // has run.
  const size_t needed = alone->workingMemory().spareBytes;
  ASSERT_GT(needed, 0u);

  const auto used = fresh();
  used->translate(longSentence, {}, longOptions);
  used->translate(longSource, {}, briefOptions);
  EXPECT_LE(used->workingMemory().spareBytes, needed);
  // Taken after the long source has run, so that an unchanged count shows the repeated sentence
  // was served wholly from buffers already kept.
  const size_t made = used->workingMemory().buffersMade;
  const Hypothesis again = used->translate(longSentence, {}, longOptions).value();
  EXPECT_EQ(used->workingMemory().buffersMade, made);
  // Exactly the yardstick again, so the detour through the long source leaves no trace in the
  // memory kept.
  EXPECT_EQ(used->workingMemory().spareBytes, needed);

  used->releaseWorkingMemory();
  EXPECT_EQ(used->workingMemory().spareBytes, 0u);
  EXPECT_EQ(used->workingMemory().graphBytes, 0u);
  // The model must still work after a release, making its buffers anew and giving the same tokens
  // and the identical score.
  const Hypothesis afterRelease = used->translate(longSentence, {}, longOptions).value();
  EXPECT_EQ(afterRelease.tokens, again.tokens);
  EXPECT_EQ(afterRelease.score, again.score);
}

// Rows as long as a real vocabulary, not a multiple of the eight tokens the search skips at a time:
// winners in either half of a group of eight and in the rows' last part, and two tied winners, of
// which the lower token goes first.
TEST(Decoding, FindsTheBestTokensAnywhereInLongRows) {
  // 1003 is 125 groups of eight and three tokens over, so tokens 1000 to 1002 form the last part.
  constexpr size_t kVocabulary = 1003;
  constexpr int32_t kEnd = 2;
  // A decoder that follows a script instead of running a model. Its rows depend on the step number
  // alone, never on the tokens passed in, so the right answer is known beforehand for every beam
  // width.
  class Planted : public StepDecoder {
   public:
    std::span<float> step(const std::vector<int32_t>& tokens, int step) override {
      // Clears every row, so that a winner planted at an earlier step does not linger. The span
      // returned points into this member, so its contents hold only until the next call.
      logits_.assign(tokens.size() * kVocabulary, 0.0f);
      for (size_t b = 0; b < tokens.size(); ++b) {
        float* row = logits_.data() + b * kVocabulary;
        // Token 1001 lies in the last part of the row. Tokens 518 and 519 are places 6 and 7 of
        // their group of eight, in its upper half, and token 9 is place 1 of its group, in the
        // lower half.
        if (step == 0) row[1001] = 5;
        if (step == 1) row[518] = row[519] = 5;
        if (step == 2) row[9] = 5;
        // Ends the sentence at the fourth step, before the limit of six tokens set below can cut
        // it off.
        if (step == 3) row[kEnd] = 5;
      }
      return logits_;
    }
    // All beams get equal rows and no state is kept per beam, so there is nothing to move.
    void reorder(const std::vector<int>&) override {}

   private:
    std::vector<float> logits_;
  };
  for (int beam : {1, 2, 4}) {
    Planted decoder;
    Options options = withBeam(beam);
    options.max_decoding_length = 6;
    // The ids from decode still carry the end token, unlike the translated tokens in the tests
    // above. 518 without 519 shows how the tie was settled.
    EXPECT_EQ(decode(decoder, kVocabulary, 0, {}, kEnd, options).ids, (std::vector<int32_t>{1001, 518, 9, kEnd}))
        << "beam " << beam;
  }
}

}  // namespace
}  // namespace zarvo::seq2seq
