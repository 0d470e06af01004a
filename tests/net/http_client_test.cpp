// The HTTP client against the loopback test server (which these cases exercise as well).
#include <gtest/gtest.h>

#include <thread>

#include "net/http_client.h"
#include "support/http_test_server.h"

namespace zarvo {
namespace {

using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;

// The handler echoes the request body behind a fixed prefix, so one exchange checks both
// directions: the response shows what the client read, and server.requests() shows what it sent.
TEST(HttpClient, PostsHeadersAndBodyAndReadsAnyStatus) {
  HttpTestServer server([](const HttpTestRequest& r) {
    auto res = HttpTestResponse::text(404, "yoʻq: " + r.body);
    res.headers.emplace_back("X-Izoh", "bor");
    return res;
  });
  HttpRequest req;
  req.method = "POST";
  req.url = server.url("/v1/amal?x=1");
  req.headers.push_back({"Content-Type", "application/json"});
  req.body = R"({"a":1})";
  HttpResponse res = httpPerform(req);

  // ok() speaks of the transfer and not of the status, so a 404 that arrives complete still counts
  // as ok.
  EXPECT_TRUE(res.ok()) << res.errorText;
  EXPECT_EQ(res.status, 404);
  EXPECT_EQ(res.body, R"(yoʻq: {"a":1})");
  // The header was set as X-Izoh and is asked for in lower case: lookup ignores case here, and on
  // the server's side for content-type below.
  EXPECT_EQ(res.header("x-izoh"), "bor");
  auto got = server.requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].target, "/v1/amal?x=1");
  EXPECT_EQ(got[0].header("content-type"), "application/json");
  EXPECT_EQ(got[0].body, R"({"a":1})");
}

TEST(HttpClient, BodyArrivesWholeInEveryFraming) {
  const std::string whole(100'000, 'z');
  struct Case {
    const char* name;
    bool chunked;
    double delay;
  };
  for (const Case& c : {Case{"whole", false, 0}, Case{"pieces", false, 0.02}, Case{"chunked", true, 0.02}}) {
    HttpTestServer server([&](const HttpTestRequest&) {
      HttpTestResponse res;
      res.chunked = c.chunked;
      // Four pieces of 25'000 bytes add up to the 100'000 of whole; the last, i = 3, covers
      // offsets 75'000 to 99'999. The delay belongs to each piece, so the slow cases arrive in
      // parts.
      for (int i = 0; i < 4; ++i) res.pieces.push_back({whole.substr(i * 25'000, 25'000), c.delay});
      return res;
    });
    std::string streamed;
    HttpCallbacks cb;
    int heads = 0;
    cb.onHead = [&](const HttpResponse& head) {
      ++heads;
      EXPECT_EQ(head.status, 200);
      return true;
    };
    cb.onData = [&](std::string_view piece) {
      streamed.append(piece);
      // True lets the transfer go on; a false from this callback ends it as cancelled, as the next
      // test shows.
      return true;
    };
    HttpRequest req;
    req.url = server.url("/f");
    HttpResponse res = httpPerform(req, cb);
    EXPECT_TRUE(res.ok()) << c.name << ": " << res.errorText;
    EXPECT_EQ(heads, 1) << c.name;
    // With onData set the bytes go to the callback alone, and res.body stays empty.
    EXPECT_TRUE(res.body.empty()) << c.name;
    EXPECT_EQ(streamed, whole) << c.name;
  }
}

TEST(HttpClient, PiecesReachTheCallerBeforeTheBodyEnds) {
  // The second piece would come a minute later: the first must be delivered before it.
  HttpTestServer server([](const HttpTestRequest&) {
    HttpTestResponse res;
    res.chunked = true;
    res.pieces = {{"data: birinchi\n\n", 0}, {"data: ikkinchi\n\n", 60}};
    return res;
  });
  std::string got;
  HttpCallbacks cb;
  cb.onData = [&](std::string_view piece) {
    got.append(piece);
    // Stopping at the first piece makes the outcome cancelled. A client that held pieces back
    // until the body's end would sit through the 60 seconds and then have more than the first
    // piece in got.
    return false;
  };
  HttpRequest req;
  req.url = server.url("/stream");
  HttpResponse res = httpPerform(req, cb);
  EXPECT_EQ(res.error, HttpError::cancelled);
  EXPECT_EQ(got, "data: birinchi\n\n");
}

TEST(HttpClient, EarlyCloseIsATransferError) {
  HttpTestServer server([](const HttpTestRequest&) {
    auto res = HttpTestResponse::text(200, std::string(1000, 'a'));
    // The connection closes after 300 of the 1000 body bytes. The error does not wipe what came
    // before it: the status and those 300 bytes stay in the response.
    res.closeAfter = 300;
    return res;
  });
  HttpRequest req;
  req.url = server.url("/");
  HttpResponse res = httpPerform(req);
  EXPECT_EQ(res.error, HttpError::transfer);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, std::string(300, 'a'));
}

TEST(HttpClient, SilentServerEndsInTimeOrByCancel) {
  HttpTestServer server([](const HttpTestRequest&) {
    HttpTestResponse res;
    res.stall = true;
    return res;
  });
  HttpRequest req;
  req.url = server.url("/");
  // The server stays silent, so this run can end only by its 0.3 second deadline.
  req.timeoutSeconds = 0.3;
  EXPECT_EQ(httpPerform(req).error, HttpError::timeout);

  req.timeoutSeconds = 0;
  HttpCancel cancel;
  std::thread canceller([&] {
    // The timed-out request above was the first, so waiting for two means the second is already at
    // the server when the switch is thrown. Cancelling sooner could stop it before it started,
    // which is the case checked further down.
    server.waitForRequests(2);
    cancel.cancel();
  });
  EXPECT_EQ(httpPerform(req, {}, &cancel).error, HttpError::cancelled);
  // The thread uses server and cancel by reference and must end before they do; destroying a
  // std::thread that is still joinable would also terminate the program.
  canceller.join();
  // A cancelled switch stops later transfers before they start.
  EXPECT_EQ(httpPerform(req, {}, &cancel).error, HttpError::cancelled);
  // Still two: the third call returned without reaching the server.
  EXPECT_EQ(server.requests().size(), 2u);
}

// A server that answers but never ends its head is the server's fault, however it ends: by the
// head limit, the deadline or the idle limit. A head that ends after interim answers is fine.
TEST(HttpClient, AHeadThatNeverEndsIsABadAnswer) {
  struct Case {
    const char* name;
    std::string start;
    test::HttpTestPiece repeated;
  };
  // Lines dripping every 0.05 seconds never leave a gap near the one second idle limit, so the one
  // second deadline has to end those cases. The last case sends nothing after its interim answer.
  const Case cases[] = {
      {"header flood", "HTTP/1.1 200 OK\r\n", {"X-Toldirish: " + std::string(1000, 'x') + "\r\n"}},
      {"endless interim answers", "", {"HTTP/1.1 102 Processing\r\n\r\n"}},
      {"interim answers dripping past the deadline", "", {"HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n", 0.05}},
      {"header lines dripping past the deadline", "HTTP/1.1 200 OK\r\n", {"X-A: b\r\n", 0.05}},
      {"silence after 100 Continue", "HTTP/1.1 100 Continue\r\n\r\n", {"", 1e9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server([&](const HttpTestRequest&) {
      HttpTestResponse res;
      res.headStart = c.start;
      res.endlessHead = c.repeated;
      return res;
    });
    HttpRequest req;
    req.url = server.url("/");
    req.timeoutSeconds = 1;
    req.stallSeconds = 1;
    const HttpResponse res = httpPerform(req);
    // The expected error is badAnswer even where a time limit ended the wait, unlike the silent
    // server above, which gives timeout.
    EXPECT_EQ(res.error, HttpError::badAnswer) << res.errorText;
  }
  HttpTestServer server([](const HttpTestRequest&) {
    HttpTestResponse res;
    // The whole answer, body included, is sent as the start of the head. The empty piece with its
    // huge delay then keeps the server quiet, so the client has to finish by Content-Length: 2 and
    // not by a close.
    res.headStart = "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    res.endlessHead = test::HttpTestPiece{"", 1e9};
    return res;
  });
  HttpRequest req;
  req.url = server.url("/");
  const HttpResponse res = httpPerform(req);
  EXPECT_TRUE(res.ok()) << res.errorText;
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, "ok");
}

TEST(HttpClient, ByteRanges) {
  const std::string file = "0123456789";
  bool honour = true;
  // The handler reads honour by reference, so one server serves all the cases; the loop sets it
  // before each request, when none is under way.
  HttpTestServer server([&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, file, honour); });
  struct Case {
    const char* range;
    bool honour;
    int status;
    const char* contentRange;
    const char* body;
  };
  // In a file of ten bytes the last offset is 9: "bytes=-3" means the last three, 7 to 9, while
  // "bytes=10-" starts just past the end and gets 416 with the size alone. A server that ignores
  // Range sends the whole file with 200 and no Content-Range.
  const Case cases[] = {
      {"bytes=4-", true, 206, "bytes 4-9/10", "456789"},
      {"bytes=2-5", true, 206, "bytes 2-5/10", "2345"},
      {"bytes=-3", true, 206, "bytes 7-9/10", "789"},
      {"bytes=10-", true, 416, "bytes */10", ""},
      {"bytes=4-", false, 200, nullptr, "0123456789"},
  };
  for (const Case& c : cases) {
    honour = c.honour;
    HttpRequest req;
    req.url = server.url("/model.bin");
    req.headers.push_back({"Range", c.range});
    HttpResponse res = httpPerform(req);
    ASSERT_TRUE(res.ok()) << c.range;
    EXPECT_EQ(res.status, c.status) << c.range;
    // A null contentRange stands for a missing header, which the optional keeps apart from an
    // empty one.
    EXPECT_EQ(res.header("Content-Range"), c.contentRange ? std::optional<std::string>(c.contentRange) : std::nullopt)
        << c.range;
    EXPECT_EQ(res.body, c.body) << c.range;
  }
}

TEST(HttpClient, RefusedConnectionUnknownNameAndBadAddress) {
  std::string url;
  {
    // The server ends with this block, which leaves a loopback address where nobody listens any
    // more.
    HttpTestServer gone;
    url = gone.url("/");
  }
  HttpRequest req;
  req.url = url;
  const HttpResponse refused = httpPerform(req);
  EXPECT_EQ(refused.error, HttpError::connect);
  EXPECT_TRUE(refused.refused);
  req.url = test::unresolvableUrl("/");
  const HttpResponse unknown = httpPerform(req);
  EXPECT_EQ(unknown.error, HttpError::resolve);
  // refused is set only for a connection turned away, not for a name that could not be resolved.
  EXPECT_FALSE(unknown.refused);
  req.url = "ftp://127.0.0.1/x";
  EXPECT_EQ(httpPerform(req).error, HttpError::invalid);
}

}  // namespace
}  // namespace zarvo
