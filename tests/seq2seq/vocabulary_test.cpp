// The vocabulary reader's rules for both file forms, and the log-sum-exp every decoding step
// takes over the whole vocabulary.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>

#include "seq2seq/log_sum_exp.h"
#include "seq2seq/vocabulary.h"
#include "support/temp_home.h"

namespace zarvo::seq2seq {
namespace {

// Each row writes one file to a folder of its own and reads it back by the base name alone, so the
// reader has to find out by itself which of the two forms is there.
TEST(Vocabulary, ReadsBothFormsWithTheirRules) {
  struct Case {
    const char* name;
    const char* file;
    std::string content;
    std::vector<std::string> tokens;  // <unk> included where it is appended
  };
  const std::vector<Case> table = {
      {"json", "v.json", R"(["<s>", "a", "<unk>", "b"])", {"<s>", "a", "<unk>", "b"}},
      {"json without <unk>", "v.json", R"(["a", "\u00e9"])", {"a", "é", "<unk>"}},
      {"empty json list", "v.json", "[]", {"<unk>"}},
      {"txt, final newline adds nothing", "v.txt", "a\nb\n", {"a", "b", "<unk>"}},
      {"txt, empty line in the middle is a token", "v.txt", "a\n\nb", {"a", "", "b", "<unk>"}},
      {"txt, carriage returns on every line go", "v.txt", "a\r\nb\r\n", {"a", "b", "<unk>"}},
      {"txt, carriage returns on some lines stay", "v.txt", "a\r\nb\n", {"a\r", "b", "<unk>"}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    zarvo::test::TempDir dir;
    // Binary mode keeps the line ends exactly as the table spells them, which the carriage return
    // rows depend on.
    std::ofstream(dir.path() / c.file, std::ios::binary) << c.content;
    const auto v = Vocabulary::read(dir.path().string(), "v", "<unk>");
    ASSERT_TRUE(v) << v.error().text;
    std::vector<std::string> tokens;
    for (size_t i = 0; i < v->size(); ++i) tokens.emplace_back(v->token(static_cast<int>(i)));
    EXPECT_EQ(tokens, c.tokens);
    // Looking up a token must undo looking up its id. This holds for every entry because no row
    // lists a token twice.
    for (size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(v->id(tokens[i]), static_cast<int>(i));
    EXPECT_EQ(v->token(v->id("not a token")), "<unk>");
  }
}

// Duplicates still take up a place, so the size is 5 and later ids do not shift. Lookup gives the
// first place: "a" is 0 rather than 2, and an unknown word gets 3, the first of the two <unk>
// entries.
TEST(Vocabulary, DuplicatesKeepTheFirstIdAndMalformedListsAreRefused) {
  zarvo::test::TempDir dir;
  std::ofstream(dir.path() / "v.json") << R"(["a", "b", "a", "<unk>", "<unk>"])";
  const auto v = Vocabulary::read(dir.path().string(), "v", "<unk>");
  ASSERT_TRUE(v) << v.error().text;
  EXPECT_EQ(v->size(), 5u);
  EXPECT_EQ(v->id("a"), 0);
  EXPECT_EQ(v->id("zzz"), 3);
  const auto none = Vocabulary::read(dir.path().string(), "none", "<unk>");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, LoadError::missing);

  // In turn: not a list, an entry that is no string, a nested list, text after the list, a bare
  // string, and a list cut short.
  for (const char* bad : {"{}", "[\"a\", 1]", "[[\"a\"]]", "[\"a\"] [\"b\"]", "\"a\"", "[\"a\""}) {
    SCOPED_TRACE(bad);
    std::ofstream(dir.path() / "v.json", std::ios::trunc) << bad;
    const auto malformed = Vocabulary::read(dir.path().string(), "v", "<unk>");
    ASSERT_FALSE(malformed);
    EXPECT_EQ(malformed.error().kind, LoadError::format);
    // The message must name the file at fault.
    EXPECT_NE(malformed.error().text.find("v.json"), std::string::npos);
  }
}

TEST(LogSumExp, StaysWithinFloatRoundingOfTheExactValue) {
  std::mt19937 random(5);
  for (size_t n : {size_t{1}, size_t{3}, size_t{8}, size_t{13}, size_t{1000}, size_t{256206}}) {
    for (float spread : {0.5f, 10.0f}) {
      SCOPED_TRACE(std::to_string(n) + " entries, spread " + std::to_string(spread));
      std::normal_distribution<float> normal(0, spread);
      std::vector<float> x(n);
      for (float& v : x) v = normal(random);
      // Banned entries (the lowest float) count as nothing; a dominant entry anywhere.
      if (n > 3) x[n / 2] = std::numeric_limits<float>::lowest();
      // With 13 entries, place 6 is banned and place 11 dominates; with 8, only place 4 is banned.
      if (n > 8) x[n - 2] = 40;
      double top = -INFINITY;
      for (float v : x) top = std::max(top, double{v});
      double sum = 0;
      // Taking the maximum off first keeps each exponent at or below zero, so no term overflows
      // and the sum is at least 1.
      for (float v : x) sum += std::exp(double{v} - top);
      const double exact = top + std::log(sum);
      // The tolerance is relative above 1 and absolute below it: an exact value of 40 allows 4e-5,
      // one of 0.2 allows 1e-6.
      EXPECT_NEAR(logSumExp(x.data(), n), exact, 1e-6 * std::max(1.0, std::fabs(exact)));
    }
  }
}

}  // namespace
}  // namespace zarvo::seq2seq
