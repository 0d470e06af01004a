// The provider table, request bodies, data lines and model lists.
#include <gtest/gtest.h>

#include "ai/provayder.h"

namespace zarvo {
namespace {

// Checks the provider table, the request bodies built from it, the reading of one data line as a
// JSON object, and the filtering of model lists. Each test calls the functions directly on literal
// input, with no network and no state shared between tests. Where there are many inputs they stand
// in a local table of cases, and SCOPED_TRACE names the failing one.
TEST(Provayderlar, TableInSettingsOrder) {
  const auto& p = provayderlar();
  // A fatal check, because the loop below indexes idlar with p.size() and later lines read p[4]
  // and p[6].
  ASSERT_EQ(p.size(), 7u);
  const char* idlar[] = {"google", "openrouter", "deepseek", "openai", "groq", "anthropic", "custom"};
  for (std::size_t i = 0; i < p.size(); ++i) {
    SCOPED_TRACE(p[i].id);
    EXPECT_EQ(p[i].id, idlar[i]);
    EXPECT_EQ(p[i].adapter, p[i].id == "anthropic" ? AdapterTuri::anthropic : AdapterTuri::openai);
    if (p[i].id == "custom") {
      EXPECT_EQ(p[i].baseURL, "");
      EXPECT_EQ(p[i].standartModel, "");
    } else {
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test: 0 when the URL begins with https, npos otherwise.
      EXPECT_EQ(p[i].baseURL.rfind("https://", 0), 0u);
      EXPECT_NE(p[i].baseURL.back(), '/');
    }
  }
  EXPECT_EQ(p[0].baseURL.substr(p[0].baseURL.size() - 14), "/v1beta/openai");
  EXPECT_EQ(p[4].standartModel, "llama-3.3-70b-versatile");
  EXPECT_EQ(p[6].nom, "Boshqa (custom)");
  EXPECT_FALSE(provayderTop("yoʻq").has_value());
}

TEST(SoravTanasi, BothStylesAndExtraFieldsWin) {
  const Provayder openai = *provayderTop("openai");
  // Comparing the dumped text pins the order of the keys as well as their values.
  EXPECT_EQ(soravTanasi(openai, "m", "S", "U").dump(),
            R"({"model":"m","stream":true,"messages":[{"role":"system","content":"S"},{"role":"user","content":"U"}]})");
  // In this style the system text is a field of its own beside max_tokens, so messages holds only
  // the user's turn.
  EXPECT_EQ(soravTanasi(*provayderTop("anthropic"), "claude", "S", "oʻ").dump(),
            R"({"model":"claude","stream":true,"max_tokens":16000,"system":"S","messages":[{"role":"user","content":"oʻ"}]})");
  EXPECT_EQ(soravTanasi(*provayderTop("deepseek"), "d", "S", "U")["thinking"].dump(), R"({"type":"disabled"})");

  Provayder ozgacha = openai;
  // stream is already true in the body built above, so this shows an extra field replacing a
  // standard one, while temperature shows a new key being added.
  ozgacha.qoshimcha["stream"] = false;
  ozgacha.qoshimcha["temperature"] = 0.5;
  const auto tana = soravTanasi(ozgacha, "m", "S", "U");
  EXPECT_EQ(tana["stream"], false);
  EXPECT_EQ(tana["temperature"], 0.5);
}

TEST(DataJSON, OnlyDataLinesWithAnObject) {
  struct Case {
    const char* line;
    const char* object;  // dump of the result, null for none
  };
  // Blanks around the object are dropped, including U+00A0 and U+3000, which a JSON parser would
  // refuse. The prefix is case-sensitive and must open the line, and arrays, strings and cut-off
  // JSON give no value.
  const Case cases[] = {
      {"data:{\"a\":1}", R"({"a":1})"},
      {"data: {\"a\":1}", R"({"a":1})"},
      {"data:\t {\"a\":\"oʻ\"} \u00a0\u3000", R"({"a":"oʻ"})"},
      {"data:[DONE]", nullptr},
      {"data: [DONE]  ", nullptr},
      {"data:   ", nullptr},
      {"data:", nullptr},
      {"DATA: {}", nullptr},
      {" data: {}", nullptr},
      {"data: []", nullptr},
      {"data: \"matn\"", nullptr},
      {"data: {\"a\":", nullptr},
      {"event: message_stop", nullptr},
      {": ping", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto o = dataJSON(c.line);
    if (c.object) {
      ASSERT_TRUE(o.has_value());
      EXPECT_EQ(o->dump(), c.object);
    } else {
      EXPECT_FALSE(o.has_value());
    }
  }
}

TEST(ModellarniAjrat, UniqueChatModelsInOrder) {
  using V = std::vector<std::string>;
  struct Case {
    const char* body;
    V ids;
  };
  // The longest id still accepted; ortiq is one byte longer and must be dropped.
  const std::string uzun(kModelNomiBayt, 'm');
  const std::string ortiq = uzun + "m";
  // In a raw string the escapes reach the JSON parser undecoded, so the ids hold a newline,
  // direction marks or U+0085 only after parsing. Each such id is dropped and its neighbours stay.
  const std::string yomonlar = R"({"data":[{"id":"a\nb"},{"id":"\u202Egpt"},{"id":"x\u0085"},{"id":")" + ortiq +
                               R"("},{"id":"ok\u2066"},{"id":")" + uzun + R"("},{"id":"oʻ-1"}]})";
  // An entry whose id is missing, empty or not a string is skipped, but an element that is no
  // object empties the whole list. When filtering would leave nothing, as with an embedding model
  // and a reranker alone, the ids come back unfiltered.
  const Case cases[] = {
      {R"({"data":[{"id":"b"},{"id":"a"},{"id":"b"},{"id":""},{"name":"x"},{"id":7}]})", V{"b", "a"}},
      {yomonlar.c_str(), V{uzun, "oʻ-1"}},
      {R"({"data":[{"id":"text-embedding-3"},{"id":"GPT-5"},{"id":"whisper-1"},{"id":"tts-1"}]})", V{"GPT-5"}},
      {R"({"data":[{"id":"text-embedding-3"},{"id":"bge-reranker"}]})", V{"text-embedding-3", "bge-reranker"}},
      {R"({"data":[{"id":"a"},"b"]})", V{}},
      {R"({"data":{"id":"a"}})", V{}},
      {R"({"models":[{"id":"a"}]})", V{}},
      {R"([{"id":"a"}])", V{}},
      {"not json", V{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(modellarniAjrat(c.body), c.ids);
  }
}

TEST(ChatEmasmi, WordsAnywhereAndTtsAsAPiece) {
  struct Case {
    const char* id;
    bool emas;
  };
  // tts counts only as a whole piece between separators or ends, in either letter case: a/TTS.b
  // matches and mattsx does not. The other words match inside a longer id.
  const Case cases[] = {
      {"tts-1", true},         {"gpt-4o-mini-tts", true},   {"x:tts", true},          {"a/TTS.b", true},
      {"Text-Embedding-3", true}, {"whisper-large", true},  {"dall-e-3", true},       {"omni-moderation", true},
      {"jina-reranker", true}, {"llama-3.3-70b-versatile", false}, {"mattsx", false}, {"gpt-5-mini", false},
      {"tts", true},           {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(chatEmasmi(c.id), c.emas);
  }
}

}  // namespace
}  // namespace zarvo
