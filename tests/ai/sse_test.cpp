// Line cutting and the meaning of each line in both stream styles.
#include <gtest/gtest.h>

#include "ai/sse.h"
#include "ai/sse_json.h"

namespace zarvo {
namespace {

using T = SSEHodisa::Tur;

// Follows a stream from raw bytes to events: SSEQatorlar cuts bytes into lines, SSEVeri joins the
// data lines of one event, and the OpenAI and Anthropic readers turn a line or its JSON into an
// SSEHodisa. This helper feeds the pieces in order to one fresh cutter and then calls tugat, which
// hands over a last line that has no line end. The cutting tests compare its result for
// differently divided input, and the JSON tests hold the quick readers against the general ones.
std::vector<std::string> qatorlar(const std::vector<std::string_view>& bolaklar) {
  SSEQatorlar q;
  std::vector<std::string> out;
  // Returning true asks the cutter to go on; the line is copied into out, so nothing depends on
  // how long the view stays valid.
  auto yig = [&](std::string_view l) {
    out.emplace_back(l);
    return true;
  };
  for (auto b : bolaklar) q.ber(b, yig);
  q.tugat(yig);
  return out;
}

TEST(SSEQatorlar, SameLinesHoweverTheBytesAreDivided) {
  // Mixes all three line ends: CRLF counts once, while a lone CR or LF each ends a line. So the
  // two CRs in a row give one empty line, and the final text arrives only through tugat.
  const std::string oqim = "data: oʻ\r\n\r\n: izoh\revent: x\ndata: «ñ»\r\rdata: oxiri";
  const std::vector<std::string> kutilgan = {"data: oʻ", "", ": izoh", "event: x", "data: «ñ»", "", "data: oxiri"};
  EXPECT_EQ(qatorlar({oqim}), kutilgan);
  const std::string_view v(oqim);
  // Cuts the stream into three pieces at i and j, so cuts fall inside a CRLF and inside multibyte
  // characters, and pieces may be empty. The fatal check stops at the first bad division instead
  // of reporting hundreds.
  for (std::size_t i = 0; i <= v.size(); ++i) {
    for (std::size_t j = i; j <= v.size(); j += 3) {
      SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
      ASSERT_EQ(qatorlar({v.substr(0, i), v.substr(i, j - i), v.substr(j)}), kutilgan);
    }
  }
  std::vector<std::string_view> baytlar;
  for (std::size_t i = 0; i < v.size(); ++i) baytlar.push_back(v.substr(i, 1));
  EXPECT_EQ(qatorlar(baytlar), kutilgan);
  // A CR at the very end ends its line; no empty line follows from it.
  EXPECT_EQ(qatorlar({"a\r"}), (std::vector<std::string>{"a"}));
  // The LF opening the third piece completes the CR that ended the first, so it gives no empty
  // line, and the empty piece between them must not make the cutter forget that CR.
  EXPECT_EQ(qatorlar({"a\r", "", "\nb\n"}), (std::vector<std::string>{"a", "b"}));
}

TEST(SSEQatorlar, StopsWhereTheReaderSaysSo) {
  SSEQatorlar q;
  std::vector<std::string> out;
  auto yig = [&](std::string_view l) {
    out.emplace_back(l);
    return l != "stop";
  };
  // The line that makes the callback return false is still delivered, but b, already in the same
  // piece, is not.
  EXPECT_FALSE(q.ber("a\nstop\nb\n", yig));
  EXPECT_EQ(out, (std::vector<std::string>{"a", "stop"}));
}

// Lines are decoded as the standard says: one byte-order mark opening the stream goes, however
// the pieces divide it; each invalid byte run becomes U+FFFD, and the line stays.
TEST(SSEQatorlar, DecodesTheStreamAsUtf8) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* nom;
    std::string oqim;
    std::vector<std::string> kutilgan;
  };
  // In the cut character, D0 loses its second byte to the line end, so it becomes one U+FFFD and
  // the LF still ends the line; the BF after it is stray and becomes another. FF, C0 and AF are
  // replaced one by one, while the unfinished pair E2 82 gives a single mark. The literal is split
  // before b because a hex escape would take that letter as a further digit.
  const Case cases[] = {
      {"a mark first", bom + "data: Salom\n\n", {"data: Salom", ""}},
      {"only the first mark", bom + bom + "data: a\n" + bom + "data: b\n", {bom + "data: a", bom + "data: b"}},
      {"a mark alone on the first line", bom + "\r\ndata: a", {"", "data: a"}},
      {"a character cut by a line end", "data: Salom \xD0\n\xBF\xD1\x80\n", {"data: Salom \uFFFD", "\uFFFD\u0440"}},
      {"stray and overlong bytes", "data: a\xFF\xC0\xAF" "b\xE2\x82", {"data: a\uFFFD\uFFFD\uFFFD" "b\uFFFD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(qatorlar({c.oqim}), c.kutilgan);
    std::vector<std::string_view> baytlar;
    // The view is made before substr on purpose: std::string::substr would return a temporary, and
    // the stored view would dangle.
    for (std::size_t i = 0; i < c.oqim.size(); ++i) baytlar.push_back(std::string_view(c.oqim).substr(i, 1));
    EXPECT_EQ(qatorlar(baytlar), c.kutilgan);
  }
}

// Events as the standard cuts them: data lines joined with "\n" up to a blank line.
TEST(SSEVeri, JoinsTheDataLinesOfAnEvent) {
  struct Case {
    const char* nom;
    std::vector<std::string> qatorlar;
    std::vector<std::string> hodisalar;
  };
  // Only one space after the colon is dropped, so the second line of the split JSON keeps its
  // other space. A blank line delivers nothing when no data line came before it, but an empty data
  // line does make an event, with empty text.
  const Case cases[] = {
      {"one line each", {"data: a", "", "data:b", ""}, {"a", "b"}},
      {"two lines, one space dropped", {"data: {\"a\":", "data:  1}", ""}, {"{\"a\":\n 1}"}},
      {"other fields and comments between", {"event: x", "data: a", ": izoh", "id: 7", "data: b", ""}, {"a\nb"}},
      {"blank lines without data", {"", "event: ping", "", ""}, {}},
      {"empty data", {"data:", ""}, {""}},
      {"unended at the end of the stream", {"data: a", "", "data: [DONE]"}, {"a", "[DONE]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nom);
    SSEVeri v;
    std::vector<std::string> out;
    auto yig = [&](std::string_view d) {
      out.emplace_back(d);
      return true;
    };
    for (const auto& q : c.qatorlar) EXPECT_TRUE(v.qator(q, yig));
    // Delivers the event still open when the stream ends without a blank line, such as the last
    // [DONE].
    EXPECT_TRUE(v.tugat(yig));
    EXPECT_EQ(out, c.hodisalar);
  }
  // Past the limit the reading ends, however the data was divided into lines.
  SSEVeri v(8);
  auto hech = [](std::string_view) { return true; };
  // With a limit of 8, abcd and efg joined by a newline are exactly 8 bytes and pass; h would make
  // the joined text 10 bytes. From then on toshdi is true and tugat returns false as well.
  EXPECT_TRUE(v.qator("data: abcd", hech));
  EXPECT_TRUE(v.qator("data: efg", hech));
  EXPECT_FALSE(v.qator("data: h", hech));
  EXPECT_TRUE(v.toshdi());
  EXPECT_FALSE(v.tugat(hech));
  // An event whose JSON spans two lines gives its text.
  EXPECT_EQ(openaiVeri("{\"choices\":[{\"delta\":\n{\"content\":\"ikki\"}}]}").matn, "ikki");
}

TEST(OpenaiSSE, LinesToEvents) {
  struct Case {
    const char* line;
    T tur;
    const char* matn;
  };
  // A finish_reason of stop is not the end; only [DONE] is. A null error is ignored and the
  // content beside it is read, whereas an error object without a message still gives T::xato, with
  // empty text. Broken JSON, empty content and lines without data all give T::otkaz.
  const Case cases[] = {
      {R"(data: {"choices":[{"index":0,"delta":{"content":"Salom"},"finish_reason":null}]})", T::matn, "Salom"},
      {R"(data:{"choices":[{"delta":{"content":"oʻ\n"}}]})", T::matn, "oʻ\n"},
      {R"(data: {"choices":[{"delta":{"role":"assistant"}}]})", T::otkaz, ""},
      {R"(data: {"choices":[{"delta":{"content":""}}]})", T::otkaz, ""},
      {R"(data: {"choices":[{"delta":{"content":null}}]})", T::otkaz, ""},
      {R"(data: {"choices":[],"usage":{"total_tokens":9}})", T::otkaz, ""},
      {R"(data: {"choices":["x"]})", T::otkaz, ""},
      {R"(data: {"choices":[{"delta":{},"finish_reason":"stop"}]})", T::otkaz, ""},
      {"data: [DONE]", T::tugadi, ""},
      {"data:[DONE] \t", T::tugadi, ""},
      {R"(data: {"error":{"message":"Rate limit reached","type":"requests"}})", T::xato, "Rate limit reached"},
      {R"(data: {"error":"yomon"})", T::xato, "yomon"},
      {R"(data: {"error":{"code":500}})", T::xato, ""},
      {R"(data: {"error":null,"choices":[{"delta":{"content":"a"}}]})", T::matn, "a"},
      {"data: {broken", T::otkaz, ""},
      {": OPENROUTER PROCESSING", T::otkaz, ""},
      {"event: message", T::otkaz, ""},
      {"", T::otkaz, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const SSEHodisa h = openaiSSE(c.line);
    EXPECT_EQ(h.tur, c.tur);
    EXPECT_EQ(h.matn, c.matn);
  }
}

TEST(AnthropicSSE, LinesToEvents) {
  struct Case {
    const char* line;
    T tur;
    const char* matn;
  };
  // Here the end is the message_stop data, not the event line of that name, and [DONE] means
  // nothing. Text counts only from a delta whose own type is text_delta, and an error without
  // details is still T::xato.
  const Case cases[] = {
      {R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Salom"}})", T::matn,
       "Salom"},
      {R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":""}})", T::otkaz, ""},
      {R"(data: {"type":"content_block_delta","delta":{"type":"input_json_delta","partial_json":"{"}})", T::otkaz, ""},
      {R"(data: {"type":"content_block_delta","delta":"x"})", T::otkaz, ""},
      {R"(data: {"type":"message_start","message":{"id":"m"}})", T::otkaz, ""},
      {R"(data: {"type":"ping"})", T::otkaz, ""},
      {R"(data: {"type":"message_delta","delta":{"stop_reason":"end_turn"}})", T::otkaz, ""},
      {R"(data: {"type":"message_stop"})", T::tugadi, ""},
      {R"(data: {"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})", T::xato, "Overloaded"},
      {R"(data: {"type":"error"})", T::xato, ""},
      {R"(data: {"type":7})", T::otkaz, ""},
      {"data: [DONE]", T::otkaz, ""},
      {"event: message_stop", T::otkaz, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const SSEHodisa h = anthropicSSE(c.line);
    EXPECT_EQ(h.tur, c.tur);
    EXPECT_EQ(h.matn, c.matn);
  }
}

TEST(SSEJson, QuickReadingAgreesWithTheGeneralParser) {
  const char* jsonlar[] = {
      R"({"choices":[{"delta":{"content":"a\n\"\u00f1\ud83d\ude00\/"}}]})",
      R"({"choices":[{"delta":{"content":"x"}},{"delta":{"content":"y"}}]})",
      R"({"choices":[{"delta":{"content":"x","content":"y"}}]})",
      R"({"choices":[],"choices":[{"delta":{"content":"y"}}]})",
      R"({"choi\u0063es":[{"delta":{"content":"y"}}]})",
      R"({"error":null,"choices":[{"delta":{"content":"a"}}]})",
      R"({"error":{"message":"m","code":1e3}})",
      R"({"error":[1,2],"type":"error"})",
      R"({"type":"error","error":"matn"})",
      R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"oʻ «ñ»"}})",
      R"({"type":"content_block_delta","delta":{"text":"t","type":"text_delta"}})",
      R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"a","text":"b"}})",
      R"({"a":[[[[{"b":-0.5e-3}]]]],"type":"message_stop"})",
      R"({"n":123456789012345678901234567890,"type":"ping"})",
      R"({"n":1e999,"type":"ping"})",
      "\xEF\xBB\xBF{\"type\":\"message_stop\"}",
      R"({"type":"message_stop"} x)",
      R"({"type":"message_stop",})",
      R"({"type":"message_stop")",
      R"({"a":01})",
      R"({"a":1.})",
      R"({"a":-})",
      R"({"a":tru})",
      R"({"a":"\ud800"})",
      R"({"a":"\udc00\ud800"})",
      R"({"choices":[{"delta":{"content":"\ud800\uzzzz"}}]})",
      R"({"\ud800":1,"type":"message_stop"})",
      R"({"a":"\x"})",
      "{\"a\":\"\x01\"}",
      "{\"a\":\"\xed\xa0\x80\"}",
      "{\"a\":\"\xf4\x90\x80\x80\"}",
      "{\"a\":\"\xc0\xaf\"}",
      "{\"choices\":[{\"delta\":{\"content\":\"\x7f\xe2\x80\xa8\"}}]}",
      R"([{"type":"message_stop"}])",
      R"("type")",
      R"({})",
  };
  for (const char* j : jsonlar) {
    SCOPED_TRACE(j);
    // Every input goes through both styles, whichever it was written for, so each reader also
    // meets JSON of the other shape. The two pairs must have one type for the braced list to be
    // deduced.
    for (auto [tez, umumiy] : {std::pair{&openaiVeri, &sse_json::openaiUmumiy},
                               std::pair{&anthropicVeri, &sse_json::anthropicUmumiy}}) {
      const SSEHodisa a = tez(j);
      const SSEHodisa b = umumiy(j);
      EXPECT_EQ(a.tur, b.tur);
      EXPECT_EQ(a.matn, b.matn);
    }
  }
  // Agreement alone would also hold if both readers were wrong in the same way, so the first input
  // is checked against its real text: the surrogate pair becomes one emoji and the escaped slash a
  // plain one.
  EXPECT_EQ(openaiSSE(std::string("data: ") + jsonlar[0]).matn, "a\n\"ñ😀/");
}

// A \u escape of a surrogate without its other half reads as U+FFFD, as a raw byte that is no
// UTF-8 does, and the rest of the text stays: the quick reading and the general parser alike.
TEST(SSEJson, ASurrogateEscapeWithoutItsOtherHalfIsAReplacementCharacter) {
  using Oqish = SSEHodisa (*)(std::string_view);
  // The quick reader and the general one for the same style; the loop below relies on exactly two
  // entries.
  const Oqish openai[] = {&openaiVeri, &sse_json::openaiUmumiy};
  const Oqish anthropic[] = {&anthropicVeri, &sse_json::anthropicUmumiy};
  struct Case {
    const char* json;
    const Oqish* oqish;
    T tur;
    const char* matn;
  };
  const Case cases[] = {
      {R"({"choices":[{"delta":{"content":"p\udc00q"}}]})", openai, T::matn, "p\uFFFDq"},
      {R"({"choices":[{"delta":{"content":"x\ud83d"}}]})", openai, T::matn, "x\uFFFD"},
      {R"({"choices":[{"delta":{"content":"\ude00y"}}]})", openai, T::matn, "\uFFFDy"},
      {R"({"choices":[{"delta":{"content":"\ud83d\ud83d\ude00\ud800\u0041\ud800\\ud800"}}]})", openai, T::matn,
       "\uFFFD😀\uFFFDA\uFFFD\\ud800"},
      {R"({"error":{"message":"\udbff"}})", openai, T::xato, "\uFFFD"},
      {R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"\ude00y"}})", anthropic, T::matn,
       "\uFFFDy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    for (int k = 0; k < 2; ++k) {
      const SSEHodisa h = c.oqish[k](c.json);
      EXPECT_EQ(h.tur, c.tur);
      EXPECT_EQ(h.matn, c.matn);
    }
  }
}

}  // namespace
}  // namespace zarvo
