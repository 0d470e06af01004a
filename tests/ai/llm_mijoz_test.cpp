// The streaming client against a loopback server: requests as the server received them, streams
// of both styles, statuses and retries, limits, cancel, and the model list.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ai/llm_mijoz.h"
#include "support/http_test_server.h"

namespace zarvo {
namespace {

using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;

// The first value is the pause between attempts, kept at 10 ms so that the retry cases do not wait
// for real pauses. The other two are idle limits, in seconds.
const LLMMijoz::Vaqtlar tez{0.01, 2, 2};

// The client asks this callable whether there is a network. Tests that need the offline answer
// pass their own lambda instead.
bool online() { return true; }

// Takes the real table row, so the request style and headers are those of that id, and changes
// only the address to the loopback server. The id has to be in the table, because the lookup
// result is dereferenced at once.
Provayder provayder(const char* id, const HttpTestServer& server, const char* yol = "/v1") {
  Provayder p = *provayderTop(id);
  p.baseURL = server.url(yol);
  return p;
}

// What one chat gave: the pieces in order, and the error if any.
struct Natija {
  // One entry for each call of the piece callback, so tests can check where the text was divided
  // and not just what it adds up to.
  std::vector<std::string> bolaklar;
  // Stays empty for a cut or cancelled stream: those two set their own flags below, and xabar is
  // not filled for them either.
  std::optional<LLMXato::Tur> xato;
  std::string xabar;
  bool uzildi = false;
  bool bekor = false;
  std::string matn() const {
    std::string s;
    for (const auto& b : bolaklar) s += b;
    return s;
  }
};

// Runs one chat to its end with a fixed model "m-1", system text "S" and user text "U", which the
// expected request bodies repeat. The result of oqim is flattened into a Natija so that tests can
// compare plain values. birinchidan runs inside the callback of the first piece, while the stream
// is still open, which lets a test act in the middle of an answer.
Natija chat(const Provayder& p, const std::string& kalit = "sk-test", HttpCancel* bekor = nullptr,
            LLMMijoz::Vaqtlar v = tez, std::function<void()> birinchidan = {}) {
  Natija n;
  const LLMNatija<void> r = LLMMijoz(online, v).oqim(p, p.baseURL, "m-1", kalit, "S", "U",
                                             [&](const std::string& b) {
                                               n.bolaklar.push_back(b);
                                               // The piece has already been added, so the size is 1
                                               // exactly once and the hook cannot run twice.
                                               if (n.bolaklar.size() == 1 && birinchidan) birinchidan();
                                             },
                                             bekor);
  if (r) return n;
  switch (r.error().kind) {
    case LLMXato::Tur::uzildi: n.uzildi = true; break;
    case LLMXato::Tur::bekorQilindi: n.bekor = true; break;
    default:
      n.xato = r.error().kind;
      n.xabar = r.error().text;
  }
  return n;
}

// Success becomes nullopt, so a list that unexpectedly arrives fails the comparison with an
// expected kind instead of reading an error that is not there.
std::optional<LLMXato::Tur> xatoTuri(const LLMNatija<std::vector<std::string>>& r) {
  if (r) return std::nullopt;
  return r.error().kind;
}

// dump() adds the quotes and escapes of a JSON string. It throws on bytes that are not UTF-8, so
// broken text has to go through openaiBaytlar. The blank line at the end closes the event.
std::string openaiChunk(const std::string& s) {
  return "data: {\"id\":\"c\",\"object\":\"chat.completion.chunk\",\"choices\":[{\"index\":0,\"delta\":{\"content\":" +
         nlohmann::json(s).dump() + "},\"finish_reason\":null}]}\n\n";
}

// A piece whose bytes go into the JSON text as they are, valid UTF-8 or not.
std::string openaiBaytlar(const std::string& baytlar) {
  return "data: {\"choices\":[{\"delta\":{\"content\":\"" + baytlar + "\"}}]}\n\n";
}

// The kind of event stands both in the event: line and in the JSON "type". Some streams below send
// only the data: line, so the client has to manage with the JSON alone.
std::string anthropicDelta(const std::string& s) {
  return "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":"
         "\"text_delta\",\"text\":" +
         nlohmann::json(s).dump() + "}}\n\n";
}

// Bodies are compared as strings, so the order of the JSON keys is pinned too. The closing markers
// end in a single newline with no blank line after it, and the stream must still count as
// complete.
TEST(LLMMijoz, RequestsAsTheServerReceivesThem) {
  HttpTestServer server([](const HttpTestRequest& r) {
    return HttpTestResponse::events(r.target.find("messages") != std::string::npos
                                        ? anthropicDelta("a") + "data: {\"type\":\"message_stop\"}\n"
                                        : openaiChunk("a") + "data: [DONE]\n");
  });
  struct Case {
    const char* id;
    const char* yol;
    const char* target;
    const char* tana;
  };
  // One trailing slash of the base address is dropped before the path is added, not all of them:
  // "/v1/" gives "/v1/chat/completions", but "/v1//" keeps one and gives "/v1//chat/completions".
  // The deepseek body also switches thinking off, and the anthropic one carries the system text
  // outside the messages, with a max_tokens.
  const Case cases[] = {
      {"openai", "/v1", "/v1/chat/completions",
       R"({"model":"m-1","stream":true,"messages":[{"role":"system","content":"S"},{"role":"user","content":"U"}]})"},
      {"deepseek", "/v1/", "/v1/chat/completions",
       R"({"model":"m-1","stream":true,"messages":[{"role":"system","content":"S"},{"role":"user","content":"U"}],"thinking":{"type":"disabled"}})"},
      {"groq", "/v1//", "/v1//chat/completions",
       R"({"model":"m-1","stream":true,"messages":[{"role":"system","content":"S"},{"role":"user","content":"U"}]})"},
      {"anthropic", "/v1", "/v1/messages",
       R"({"model":"m-1","stream":true,"max_tokens":16000,"system":"S","messages":[{"role":"user","content":"U"}]})"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.id);
    const Natija n = chat(provayder(c.id, server, c.yol));
    EXPECT_FALSE(n.xato) << n.xabar;
    EXPECT_EQ(n.matn(), "a");
    // One server takes the requests of every case, so request i belongs to case i only while each
    // chat sends exactly one. A retry would shift all later comparisons.
    const HttpTestRequest r = server.requests().at(i);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, c.target);
    EXPECT_EQ(r.body, c.tana);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    // With an Expect header the client could hold the body back until the server sends an interim
    // answer.
    EXPECT_FALSE(r.header("Expect").has_value());
    // The two ways of sending the key exclude each other: each style must also leave out the
    // header of the other.
    if (std::string(c.id) == "anthropic") {
      EXPECT_EQ(r.header("x-api-key"), "sk-test");
      EXPECT_EQ(r.header("anthropic-version"), "2023-06-01");
      EXPECT_FALSE(r.header("Authorization").has_value());
    } else {
      EXPECT_EQ(r.header("Authorization"), "Bearer sk-test");
      EXPECT_FALSE(r.header("x-api-key").has_value());
    }
  }
}

struct OqimCase {
  const char* nom;
  std::string body;
  // Byte offsets at which the server splits the body into separate pieces. They fall where they
  // like, inside a line or a character, and must not change bolaklar.
  std::vector<std::size_t> cuts;
  std::vector<std::string> bolaklar;
  std::optional<LLMXato::Tur> xato;
  const char* xabarIchida = "";
};

// Each case gets its own server, so the request count belongs to it alone. The count is 1 for
// failures too: once a stream has begun to answer, a bad ending is reported and not tried again,
// even when no text had come.
void oqimJadvali(const char* id, const std::vector<OqimCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nom);
    HttpTestServer server([&](const HttpTestRequest&) { return HttpTestResponse::events(c.body, c.cuts); });
    const Natija n = chat(provayder(id, server));
    EXPECT_EQ(n.bolaklar, c.bolaklar);
    EXPECT_EQ(n.xato, c.xato) << n.xabar;
    EXPECT_NE(n.xabar.find(c.xabarIchida), std::string::npos) << n.xabar;
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

TEST(LLMMijoz, OpenaiStreams) {
  // The second piece holds a two-byte letter, which gives the cuts a character to fall into.
  const std::string salom = openaiChunk("Sa") + openaiChunk("lom, oʻrtoq");
  // Cut inside the second line, between its CR and LF, and inside "oʻ".
  std::string crlf = "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}\r\n\r\n" +
                     std::string(": keep-alive\r\n\r\n") + openaiChunk("Sa") + openaiChunk("lom, oʻrtoq") +
                     "data: [DONE]\r\n\r\n" + openaiChunk("keyin");
  // "oʻ" is three bytes, 6F CA BB, so an offset of 2 lands between CA and BB. The line endings are
  // mixed on purpose: CRLF around the hand-written lines and LF inside openaiChunk. The "keyin"
  // piece after [DONE] must never be delivered.
  const std::size_t orta = crlf.find("oʻ") + 2;
  // Text that came before an error stays delivered, and only [DONE] makes an answer complete:
  // without it even good text ends in javobOqilmadi, while a [DONE] lacking its final newline is
  // enough. Broken characters are replaced in each event separately. The letter D0 BF split over
  // two events therefore gives one U+FFFD at the end of the first piece and another at the start
  // of the second, and is not joined again.
  std::vector<OqimCase> cases = {
      {"normal, split everywhere", crlf, {10, 51, 52, 70, orta, orta + 40}, {"Sa", "lom, oʻrtoq"}, std::nullopt},
      {"no [DONE]", salom, {}, {"Sa", "lom, oʻrtoq"}, LLMXato::Tur::javobOqilmadi},
      {"error object after text", openaiChunk("Sa") + R"(data: {"error":{"message":"Server overloaded"}})" "\n\n",
       {}, {"Sa"}, LLMXato::Tur::provayder, "Server overloaded"},
      {"[DONE] without text", "data: {\"choices\":[]}\n\ndata: [DONE]\n\n", {}, {}, LLMXato::Tur::javobOqilmadi},
      {"last line unterminated", openaiChunk("x") + "data: [DONE]", {}, {"x"}, std::nullopt},
      {"not an event stream", R"({"choices":[{"message":{"content":"x"}}]})", {}, {}, LLMXato::Tur::javobOqilmadi},
      {"JSON over two data lines",
       "data: {\"choices\":[{\"delta\":\ndata: {\"content\":\"ikki\"}}]}\n\n" + openaiChunk(" qator") +
           "data: [DONE]\n\n",
       {20}, {"ikki", " qator"}, std::nullopt},
      {"a byte-order mark first, cut in two", "\xEF\xBB\xBF" + openaiChunk("Salom, ") + openaiChunk("dunyo") +
       "data: [DONE]\n\n", {1}, {"Salom, ", "dunyo"}, std::nullopt},
      {"a character cut between events, a stray byte",
       openaiBaytlar("Salom \xD0") + openaiBaytlar("\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 dunyo") +
           openaiBaytlar("!\xFF") + "data: [DONE]\n\n",
       {}, {"Salom \uFFFD", "\uFFFD\u0440\u0438\u0432\u0435\u0442 dunyo", "!\uFFFD"}, std::nullopt},
      // Escapes of surrogates read the same way: a lone one, and an emoji's pair cut between events.
      {"a surrogate escape without its other half",
       openaiBaytlar("p\\udc00q") + openaiBaytlar("r") + openaiBaytlar("x\\ud83d") + openaiBaytlar("\\ude00y") +
           "data: [DONE]\n\n",
       {}, {"p\uFFFDq", "r", "x\uFFFD", "\uFFFDy"}, std::nullopt},
  };
  oqimJadvali("openai", cases);
}

TEST(LLMMijoz, AnthropicStreams) {
  const std::string bosh =
      "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"id\":\"m\"}}\n\n"
      "event: content_block_start\ndata: {\"type\":\"content_block_start\",\"index\":0}\n\nevent: ping\n"
      "data: {\"type\": \"ping\"}\n\n";
  // These events close the content and even carry a stop_reason, yet they do not complete the
  // answer. The "no message_stop" case sends them and still expects an error.
  const std::string oxir =
      "event: content_block_stop\ndata: {\"type\":\"content_block_stop\",\"index\":0}\n\n"
      "event: message_delta\ndata: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"}}\n\n";
  const std::string stop = "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";
  // The delta after message_stop must be ignored, so "x" appears in no expected list.
  const std::string toliq = bosh + anthropicDelta("Bir") + anthropicDelta(" «ikki»") + oxir + stop + anthropicDelta("x");
  // "«" is two bytes, C2 AB, so this offset splits it. The next cut, one byte further, makes the
  // second half arrive alone.
  const std::size_t orta = toliq.find("«") + 1;
  // [DONE] does not end a stream of this style; only message_stop does. An error event decides the
  // result even though a message_stop follows it, and the provider's words are quoted between «
  // and » after the same byte replacement as text.
  std::vector<OqimCase> cases = {
      {"normal, split inside «", toliq, {orta, orta + 1, orta + 30}, {"Bir", " «ikki»"}, std::nullopt},
      {"no message_stop", bosh + anthropicDelta("Bir") + oxir + "data: [DONE]\n\n", {}, {"Bir"},
       LLMXato::Tur::javobOqilmadi},
      {"error event", bosh + anthropicDelta("Bir") +
                          "event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\","
                          "\"message\":\"Overloaded\"}}\n\n" + stop,
       {}, {"Bir"}, LLMXato::Tur::provayder, "«Overloaded»"},
      {"error event with a stray byte", bosh + "event: error\ndata: {\"type\":\"error\",\"error\":{\"message\":"
                                               "\"Over\xFFloaded\"}}\n\n" + stop,
       {}, {}, LLMXato::Tur::provayder, "«Over\uFFFDloaded»"},
      {"stop without text", bosh + oxir + stop, {}, {}, LLMXato::Tur::javobOqilmadi},
      {"JSON over two data lines",
       bosh + "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\ndata: \"delta\":{\"type\":"
              "\"text_delta\",\"text\":\"Bir\"}}\n\n" + stop,
       {}, {"Bir"}, std::nullopt},
  };
  oqimJadvali("anthropic", cases);
}

// Text cut inside a character (a selection, a file in another encoding) still makes a request:
// each byte that is not UTF-8 goes as U+FFFD.
TEST(LLMMijoz, TextThatIsNotUtf8IsSentWithReplacementCharacters) {
  HttpTestServer server([](const HttpTestRequest&) { return HttpTestResponse::events(openaiChunk("a") + "data: [DONE]\n"); });
  const Provayder p = provayder("openai", server);
  const LLMNatija<void> r =
      LLMMijoz(online, tez).oqim(p, p.baseURL, "m-1", "sk-test", "S\xC3", "o\xCA\xBB\xFFz", [](const std::string&) {});
  EXPECT_TRUE(r) << r.error().text;
  ASSERT_EQ(server.requests().size(), 1u);
  // C3 opens a character that never comes and FF can start none, so each turns into EF BF BD. CA
  // BB is a whole character and passes unchanged, which shows that only the bad bytes are
  // replaced.
  EXPECT_EQ(server.requests().at(0).body,
            "{\"model\":\"m-1\",\"stream\":true,\"messages\":[{\"role\":\"system\",\"content\":\"S\xEF\xBF\xBD\"},"
            "{\"role\":\"user\",\"content\":\"o\xCA\xBB\xEF\xBF\xBDz\"}]}");
}

// Three attempts is the most a chat makes. 429, 5xx and 302 are tried again, while 401, 403 and
// 404 end the call at once. The last answer decides the error: after {500, 401} it is the wrong
// key, with two requests sent.
TEST(LLMMijoz, StatusesAndRetries) {
  struct Case {
    std::vector<int> holatlar;
    std::size_t sorovlar;
    std::optional<LLMXato::Tur> xato;
    const char* xabarIchida;
  };
  const Case cases[] = {
      {{401}, 1, LLMXato::Tur::notogriKalit, "notoʻgʻri"},
      {{403}, 1, LLMXato::Tur::notogriKalit, "notoʻgʻri"},
      {{404}, 1, LLMXato::Tur::modelTopilmadi, "«m-1»"},
      {{429, 429, 200}, 3, std::nullopt, ""},
      {{500, 503, 200}, 3, std::nullopt, ""},
      {{500, 500, 500}, 3, LLMXato::Tur::server, "(500)"},
      {{429, 429, 429}, 3, LLMXato::Tur::limit, "limiti"},
      {{302, 302, 302}, 3, LLMXato::Tur::server, "(302)"},
      {{500, 401}, 2, LLMXato::Tur::notogriKalit, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.holatlar));
    std::atomic<std::size_t> i{0};
    HttpTestServer server([&](const HttpTestRequest&) {
      // Each request takes the next status in the list. A request beyond the list makes at() throw
      // instead of quietly repeating a status.
      const int holat = c.holatlar.at(i++);
      if (holat != 200) {
        auto r = HttpTestResponse::text(holat, R"({"error":{"message":"no"}})", "application/json");
        // The redirect must not be followed. It points to another address, so a client that went
        // there would not send this server the three requests the case counts.
        if (holat == 302) r.headers.emplace_back("Location", "http://127.0.0.1:9/v1/chat/completions");
        return r;
      }
      return HttpTestResponse::events(openaiChunk("ok") + "data: [DONE]\n\n");
    });
    const Natija n = chat(provayder("openai", server));
    EXPECT_EQ(server.requests().size(), c.sorovlar);
    EXPECT_EQ(n.xato, c.xato) << n.xabar;
    EXPECT_NE(n.xabar.find(c.xabarIchida), std::string::npos) << n.xabar;
    EXPECT_EQ(n.matn(), c.xato ? "" : "ok");
  }
}

// A refusal is the server's whatever the routes say: a local model server that is not running.
// A name that does not resolve is the server's online and the network's offline. The words are
// the model download's; only a run, where a text was being processed, says the text stayed raw.
TEST(LLMMijoz, ARefusedOrUnknownServerIsToldApartFromNoNetwork) {
  using T = LLMXato::Tur;
  const std::string rad = "Serverga ulanib boʻlmadi. Internetni tekshirib, qayta urinib koʻring.";
  const std::string yoq = "Server topilmadi. Internetni tekshirib, qayta urinib koʻring.";
  // xabar is the text of the error itself, and matnsiz is what matnsizXabar leaves of it. They
  // differ only in the offline case, where the sentence about the text staying raw is taken off.
  const struct {
    std::string base;
    bool tarmoqBor;
    T tur;
    std::string xabar, matnsiz;
  } cases[] = {
      {test::closedPortUrl("/v1"), true, T::ulanmadi, rad, rad},
      {test::closedPortUrl("/v1"), false, T::ulanmadi, rad, rad},
      {test::unresolvableUrl("/v1"), true, T::serverTopilmadi, yoq, yoq},
      {test::unresolvableUrl("/v1"), false, T::tarmoq, "Internetga ulanish yoʻq. Matn xom holda qoldi.",
       "Internetga ulanish yoʻq."},
  };
  const Provayder p = *provayderTop("custom");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base + (c.tarmoqBor ? ", online" : ", offline"));
    // The answer about the network is the only thing that differs between cases with the same
    // address. It changes the outcome for a name that does not resolve and leaves a refused
    // connection as it is.
    const LLMMijoz mijoz([&] { return c.tarmoqBor; }, tez);
    const LLMNatija<void> chat = mijoz.oqim(p, c.base, "m-1", "k", "S", "U", [](const std::string&) {});
    ASSERT_FALSE(chat);
    // Kind and words are compared together, and the model list further down must give the very
    // same error as the chat.
    EXPECT_EQ(chat.error(), (Error<T>{c.tur, c.xabar}));
    EXPECT_EQ(matnsizXabar(chat.error()), c.matnsiz);
    const auto royxat = mijoz.modellar(p, c.base, "k");
    ASSERT_FALSE(royxat);
    EXPECT_EQ(royxat.error(), (Error<T>{c.tur, c.xabar}));
  }
}

// What counts is whether the answer had begun. Silence before the head is tarmoq, but once a piece
// was delivered, a stall or a closed connection is uzildi and the piece is kept.
TEST(LLMMijoz, NoAnswerIsANetworkErrorAndABrokenBodyIsNot) {
  {
    SCOPED_TRACE("no head within the idle limit");
    HttpTestServer server([](const HttpTestRequest&) {
      HttpTestResponse r;
      r.stall = true;
      return r;
    });
    EXPECT_EQ(chat(provayder("openai", server), "k", nullptr, {0.01, 1, 1}).xato, LLMXato::Tur::tarmoq);
  }
  {
    SCOPED_TRACE("stall mid-body past the idle limit");
    HttpTestServer server([](const HttpTestRequest&) {
      auto r = HttpTestResponse::events(openaiChunk("bir"));
      r.pieces.push_back({openaiChunk("kech"), 1e9});
      return r;
    });
    const Natija n = chat(provayder("openai", server), "k", nullptr, {0.01, 1, 1});
    EXPECT_TRUE(n.uzildi);
    EXPECT_EQ(n.bolaklar, std::vector<std::string>{"bir"});
  }
  {
    SCOPED_TRACE("connection closed mid-body");
    HttpTestServer server([](const HttpTestRequest&) {
      auto r = HttpTestResponse::events(openaiChunk("bir") + openaiChunk("ikki") + "data: [DONE]\n\n");
      // The connection closes 10 bytes into the second event. That event is incomplete, so "ikki"
      // must not be delivered, not even in part.
      r.closeAfter = openaiChunk("bir").size() + 10;
      return r;
    });
    const Natija n = chat(provayder("openai", server));
    EXPECT_TRUE(n.uzildi);
    EXPECT_EQ(n.bolaklar, std::vector<std::string>{"bir"});
  }
}

// A server that floods its head or sends interim answers without end answered wrongly: the
// server's error, not the network's, and not tried again.
TEST(LLMMijoz, AHeadThatNeverEndsIsAServerError) {
  // Two ways for a head to go on for ever: header lines of about 1 kB each, and complete interim
  // answers that are never followed by a final one.
  const test::HttpTestPiece takrorlar[] = {{"X-Toldirish: " + std::string(1000, 'x') + "\r\n"},
                                          {"HTTP/1.1 102 Processing\r\n\r\n"}};
  for (const auto& takror : takrorlar) {
    SCOPED_TRACE(takror.data.substr(0, 20));
    HttpTestServer server([&](const HttpTestRequest&) {
      HttpTestResponse r;
      // Header lines need a status line before them to be a head at all. The interim answer brings
      // its own, so it is repeated from the very start.
      if (takror.data.front() == 'X') r.headStart = "HTTP/1.1 200 OK\r\n";
      r.endlessHead = takror;
      return r;
    });
    const Natija n = chat(provayder("openai", server));
    EXPECT_EQ(n.xato, LLMXato::Tur::server);
    EXPECT_EQ(n.xabar, "Provayder xatosi. Keyinroq urinib koʻring.");
    const Provayder p = provayder("openai", server);
    EXPECT_EQ(xatoTuri(LLMMijoz(online, tez).modellar(p, p.baseURL, "k")), LLMXato::Tur::server);
    // One request from the chat and one from the model list: neither was repeated.
    EXPECT_EQ(server.requests().size(), 2u);
  }
}

// Small limits stand in for the real ones; each ends the call with an error, and the text
// delivered before stays delivered.
TEST(LLMMijoz, ChatLimitsEndWithAnError) {
  // The last two values are deadlines for a whole call. At 1 s they are shorter than the 5 s idle
  // limits, so a server that keeps sending small things can be stopped only by them.
  const LLMMijoz::Vaqtlar vaqtlar{0.01, 5, 5, 1, 1};
  // 1024 is the most bytes a line may have, and 4000 the most an answer may have. The 4000 is 40
  // pieces of 100 bytes, so the case below reaches it exactly.
  const LLMMijoz::Hajmlar hajmlar{4096, 1024, 4000};
  const std::string yuz(100, 'a');
  struct Case {
    const char* nom;
    HttpTestResponse javob;
    std::string matn;
    std::optional<LLMXato::Tur> xato;
    bool uzildi;
  };
  // Repeats the pieces up to 64 MiB, far above each limit here. The client has to stop by itself,
  // yet the server still comes to an end if it does not.
  auto cheksiz = [](std::vector<test::HttpTestPiece> bolaklar) {
    HttpTestResponse r = HttpTestResponse::events("");
    r.pieces = std::move(bolaklar);
    r.repeatUpTo = 64u << 20;
    return r;
  };
  HttpTestResponse jimlik = HttpTestResponse::events(openaiChunk("bir"));
  // 50 keep-alives 0.2 s apart last about 10 s. No gap comes near the 5 s idle limit, so the 1 s
  // deadline is what ends the call.
  for (int i = 0; i < 50; ++i) jimlik.pieces.push_back({": keep-alive\n\n", 0.2});
  HttpTestResponse uzunQator = HttpTestResponse::events(openaiChunk("bir"));
  // 6 + 1100 = 1106 bytes without a newline: over the line limit of 1024, but far below the answer
  // limit.
  uzunQator.pieces.push_back({"data: " + std::string(1100, 'x')});
  std::vector<Case> cases;
  cases.push_back({"a line that never ends", cheksiz({{std::string(512, 'x')}}), "", LLMXato::Tur::javobOqilmadi, false});
  cases.push_back({"a line past the limit", uzunQator, "bir", LLMXato::Tur::javobOqilmadi, false});
  cases.push_back({"an event of short lines past the limit", cheksiz({{"data: x\n"}}), "", LLMXato::Tur::javobOqilmadi,
                   false});
  // 40 pieces fill the limit exactly; the 41st does not fit.
  cases.push_back({"an answer past the limit", cheksiz({{openaiChunk(yuz)}}), [&] {
                     std::string s;
                     for (int i = 0; i < 40; ++i) s += yuz;
                     return s;
                   }(), LLMXato::Tur::javobOqilmadi, false});
  cases.push_back({"keep-alives past the deadline", jimlik, "bir", std::nullopt, true});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nom);
    HttpTestServer server([&](const HttpTestRequest&) { return c.javob; });
    Natija n;
    // Calls oqim directly because chat() has no parameter for the size limits. Only the fields
    // compared below are filled in.
    const LLMNatija<void> r = LLMMijoz(online, vaqtlar, hajmlar)
                                  .oqim(provayder("openai", server), server.url("/v1"), "m", "k", "S", "U",
                                        [&](const std::string& b) { n.bolaklar.push_back(b); });
    // The deadline ends a running stream as a cut one, like a stall, whereas the size limits give
    // javobOqilmadi.
    n.uzildi = !r && r.error().kind == LLMXato::Tur::uzildi;
    if (!r && !n.uzildi) n.xato = r.error().kind;
    EXPECT_EQ(n.matn(), c.matn);
    EXPECT_EQ(n.xato, c.xato);
    EXPECT_EQ(n.uzildi, c.uzildi);
  }
}

TEST(LLMMijoz, ModelListLimitsEndWithAnError) {
  const LLMMijoz::Vaqtlar vaqtlar{0.01, 5, 5, 1, 1};
  const LLMMijoz::Hajmlar hajmlar{4096, 1024, 4096};
  struct Case {
    const char* nom;
    test::HttpTestPiece bolak;
    LLMXato::Tur xato;
  };
  // The spaces pass 4096 bytes with the fifth piece, at 5000. The slow body sends one byte each
  // 0.1 s, so the 1 s deadline comes after some ten bytes, long before a size or idle limit. For a
  // list that is tarmoq, since there is no partial text to keep, while a chat reports uzildi.
  const Case cases[] = {
      {"a body past the limit", {std::string(1000, ' ')}, LLMXato::Tur::javobOqilmadi},
      {"a slow body past the deadline", {" ", 0.1}, LLMXato::Tur::tarmoq},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nom);
    HttpTestServer server([&](const HttpTestRequest&) {
      HttpTestResponse r = HttpTestResponse::text(200, "", "application/json");
      r.pieces = {c.bolak};
      // A chunked body announces no total length, so the limit has to be applied to the bytes as
      // they arrive.
      r.chunked = true;
      r.repeatUpTo = 64u << 20;
      return r;
    });
    Provayder p = provayder("openai", server);
    EXPECT_EQ(xatoTuri(LLMMijoz(online, vaqtlar, hajmlar).modellar(p, p.baseURL, "k")), c.xato);
  }
}

// Two moments of cancelling give two results. In a running stream it is bekorQilindi with the
// delivered piece kept; in the pause between attempts it comes out as tarmoq.
TEST(LLMMijoz, CancelEndsAStreamThatWaitsAndThePauseBetweenAttempts) {
  HttpTestServer server([](const HttpTestRequest&) {
    auto r = HttpTestResponse::events(openaiChunk("bir"));
    r.pieces.push_back({openaiChunk("hech qachon"), 1e9});
    return r;
  });
  HttpCancel bekor;
  // The idle limit is far off: only the cancel can end this call.
  const Natija n = chat(provayder("openai", server), "k", &bekor, {0.01, 600, 600}, [&] { bekor.cancel(); });
  EXPECT_TRUE(n.bekor);
  EXPECT_EQ(n.bolaklar, std::vector<std::string>{"bir"});

  HttpTestServer band([](const HttpTestRequest&) { return HttpTestResponse::text(503, "band"); });
  // A new object, because the first one has already been cancelled.
  HttpCancel bekor2;
  // The chat below blocks this thread, so the cancel must come from another one. Waiting for the
  // first request makes sure that an attempt was really made before the cancel.
  std::thread t([&] {
    band.waitForRequests(1);
    bekor2.cancel();
  });
  // A pause of ten minutes: the cancel skips it and the next attempt fails before it is sent.
  const Natija m = chat(provayder("openai", band), "k", &bekor2, {600, 600, 600});
  t.join();
  EXPECT_EQ(m.xato, LLMXato::Tur::tarmoq);
  // Still one: the second attempt did not reach the server.
  EXPECT_EQ(band.requests().size(), 1u);
}

// The provider's words reach a message box: nothing in them may steer the terminal, reorder the
// text or fill the screen.
TEST(LLMMijoz, ProviderTextIsMadeSafeAndShort) {
  // Control and direction characters are dropped, while line breaks, tabs and U+2028 turn into a
  // space, with runs reduced to one and the ends trimmed. Only the ESC byte of a colour sequence
  // goes, so "[31m" stays as harmless letters. The second case passes its length, 13, because a
  // NUL would end the string early, and its literal is split so that "d" is not read as part of
  // \x85.
  const std::pair<std::string, std::string> cases[] = {
      {"Server overloaded", "Server overloaded"},
      {std::string("a\x1b[31mb\0c\x7f\xc2\x85" "d", 13), "a[31mbcd"},
      {"bir\r\nikki\tuch\u2028tort ", "bir ikki uch tort"},
      {"\u202Egnp.exe \u2066x\u2069\u200F", "gnp.exe x"},
      {"\xff\xfe", "\uFFFD\uFFFD"},
      {std::string(1000, 'x'), std::string(LLMXato::kTafsilotBelgi, 'x') + "…"},
      {"\n\x01 ", ""},
  };
  for (const auto& [kirish, chiqish] : cases) EXPECT_EQ(LLMXato::provayder(kirish).tafsilot(), chiqish) << kirish;
  // A detail of nothing but control characters leaves no words to quote, so the general sentence
  // is used.
  EXPECT_EQ(LLMXato::provayder("\x01").xabar(), "Provayder xatosi. Keyinroq urinib koʻring.");

  // A long one through the stream, its control characters written as JSON escapes.
  const std::string yomon = "\\u001b]0;x\\u0007\\u0000\\r\\u202e" + std::string(100000, 'z');
  HttpTestServer server([&](const HttpTestRequest&) {
    return HttpTestResponse::events(openaiChunk("Sa") + "data: {\"error\":{\"message\":\"" + yomon + "\"}}\n\n");
  });
  // The error event is over 100,000 bytes long and must still be read as the provider's error. The
  // default size limits therefore have to admit it; only the quoted detail is shortened.
  const Natija n = chat(provayder("openai", server), "k", nullptr, {0.01, 5, 5, 60, 60});
  EXPECT_EQ(n.xato, LLMXato::Tur::provayder);
  EXPECT_LT(n.xabar.size(), 400u);
  // Traced through the rules above: the escapes for ESC, BEL, NUL and U+202E vanish, \r becomes
  // the one space, and the first z letters follow it.
  EXPECT_NE(n.xabar.find("«]0;x zz"), std::string::npos) << n.xabar;
  // The explicit length of 4 is needed because the set itself contains a NUL.
  EXPECT_EQ(n.xabar.find_first_of(std::string("\x1b\x07\0\r", 4)), std::string::npos);
  EXPECT_EQ(n.xabar.find("\u202e"), std::string::npos);
}

TEST(LLMMijoz, RefusedBeforeAnyRequest) {
  HttpTestServer server;
  struct Case {
    const char* kalit;
    const char* baseURL;
    LLMXato::Tur xato;
  };
  // Has to outlive the table: the cases keep only the pointer from c_str().
  const std::string url = server.url("/v1");
  // A line break in a key would end its header line and begin another, so such keys are refused as
  // a whole instead of being trimmed, and DEL is refused as well. An address with a scheme other
  // than HTTP gives javobOqilmadi, while one with no scheme gives tarmoq.
  const Case cases[] = {
      {"", url.c_str(), LLMXato::Tur::kalitYoq},
      {"sk-abc\r\nX-Injected: 1", url.c_str(), LLMXato::Tur::kalitYaroqsiz},
      {"sk-abc\n", url.c_str(), LLMXato::Tur::kalitYaroqsiz},
      {"sk-\x7f", url.c_str(), LLMXato::Tur::kalitYaroqsiz},
      {"sk", "api.openai.com/v1", LLMXato::Tur::tarmoq},
      {"sk", "", LLMXato::Tur::tarmoq},
      {"sk", "file:///etc", LLMXato::Tur::javobOqilmadi},
      {"sk", "ftp://127.0.0.1/v1", LLMXato::Tur::javobOqilmadi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baseURL);
    Provayder p = *provayderTop("openai");
    p.baseURL = c.baseURL;
    const Natija n = chat(p, c.kalit);
    EXPECT_EQ(n.xato, c.xato) << n.xabar;
    // The error text may end up on the screen, so it must not repeat the rejected key.
    EXPECT_EQ(n.xabar.find("sk-abc"), std::string::npos);
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_NE(LLMXato::of(LLMXato::Tur::kalitYaroqsiz).xabar().find("kalit"), std::string::npos);
}

TEST(LLMMijoz, ModelList) {
  // Atomic because the test changes it between calls while the server's handler reads it. One
  // server can then play every status.
  std::atomic<int> holat{200};
  HttpTestServer server([&](const HttpTestRequest&) {
    return HttpTestResponse::text(holat, R"({"data":[{"id":"gpt-5-mini"},{"id":"text-embedding-3"},{"id":"gpt-4o"}]})",
                                  "application/json");
  });
  const LLMMijoz mijoz(online, tez);
  Provayder p = provayder("anthropic", server, "/v1/");
  // The embedding model is left out and the others keep the server's order. An error would read as
  // an empty list here and fail the comparison.
  EXPECT_EQ(mijoz.modellar(p, p.baseURL, "sk-m").value_or({}), (std::vector<std::string>{"gpt-5-mini", "gpt-4o"}));
  const HttpTestRequest r = server.requests().at(0);
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.target, "/v1/models");
  EXPECT_EQ(r.header("x-api-key"), "sk-m");
  EXPECT_EQ(r.header("anthropic-version"), "2023-06-01");
  EXPECT_FALSE(r.header("Content-Type").has_value());

  // A provider without a model list is no failure: 404 gives success with nothing in it. In a chat
  // the same status means that the model was not found.
  holat = 404;
  const auto bosh = mijoz.modellar(p, p.baseURL, "sk-m");
  ASSERT_TRUE(bosh);
  EXPECT_TRUE(bosh->empty());
  struct Case {
    int holat;
    LLMXato::Tur xato;
  };
  for (const Case& c : {Case{401, LLMXato::Tur::notogriKalit}, Case{429, LLMXato::Tur::limit},
                        Case{500, LLMXato::Tur::server}}) {
    holat = c.holat;
    EXPECT_EQ(xatoTuri(mijoz.modellar(p, p.baseURL, "sk-m")), c.xato) << c.holat;
  }
  // 1 good list + 1 answer of 404 + 3 errors = 5. Here 429 and 500 are asked once, whereas a chat
  // would try them three times.
  EXPECT_EQ(server.requests().size(), 5u);  // no retries
  // Refused before sending, so the count after the loop is still 5. An address without a scheme
  // gives javobOqilmadi here, but tarmoq in a chat.
  for (const auto& [kalit, url, xato] :
       {std::tuple{"", p.baseURL, LLMXato::Tur::kalitYoq}, std::tuple{"sk", std::string("nowhere"), LLMXato::Tur::javobOqilmadi},
        std::tuple{"sk", std::string("file:///v1"), LLMXato::Tur::javobOqilmadi}}) {
    EXPECT_EQ(xatoTuri(mijoz.modellar(p, url, kalit)), xato) << url;
  }
  EXPECT_EQ(server.requests().size(), 5u);
}

}  // namespace
}  // namespace zarvo
