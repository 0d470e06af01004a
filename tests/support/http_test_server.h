// HttpTestServer: a real HTTP/1.1 server on 127.0.0.1, on a free port, for tests of HTTP clients.
//
// Each request is read whole (Content-Length bodies; "Expect: 100-continue" is answered), recorded,
// and answered with what the test's handler returns: any status and headers, a body sent whole,
// in timed pieces or chunked, an early close, or no answer at all until the server stops. Every
// connection carries one exchange ("Connection: close"). Content-Length is added unless the answer
// is chunked or the handler set it. The handler runs on the connection's own thread, so requests
// are served side by side. Stopping (the destructor) ends every connection, waiting or not.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zarvo::test {

struct HttpTestRequest {
  std::string method;
  std::string target;  // path and query, as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The first header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

struct HttpTestPiece {
  std::string data;
  double delaySeconds = 0;  // waited before the piece is sent
};

struct HttpTestResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<HttpTestPiece> pieces;  // the body, in order
  bool chunked = false;               // one chunk per piece
  bool stall = false;                 // never answer; the connection stays open until stop
  std::optional<std::size_t> closeAfter;  // send only this many body bytes, then close
  // A body that does not end: the pieces (each after its delay) are sent chunked again and again
  // until this many bytes went out, then the connection is held open until stop. Records whether the client left first.
  std::optional<std::size_t> repeatUpTo;
  // A head that never ends: headStart, then endlessHead (after its delay) again and again until the
  // client leaves (recorded as for repeatUpTo) or the server stops; nothing else of the answer is sent.
  std::string headStart;
  std::optional<HttpTestPiece> endlessHead;

  // A whole body with its Content-Type.
  static HttpTestResponse text(int status, std::string body, std::string contentType = "text/plain");
  // A file served with byte ranges: 206 with Content-Range for a satisfiable "Range: bytes=a-b",
  // "a-" or "-n"; 416 with "Content-Range: bytes */size" past the end; 200 with the whole file when
  // the request has no Range or honourRange is false.
  static HttpTestResponse ranged(const HttpTestRequest& request, const std::string& whole, bool honourRange = true);
  // A server-sent-event stream (200, text/event-stream) cut at the given byte offsets, each piece
  // after a short pause so that the client reads it apart from the one before (a line, a CRLF or a
  // UTF-8 character may thus arrive in two reads).
  static HttpTestResponse events(const std::string& body, const std::vector<std::size_t>& cuts = {},
                                 bool chunked = true, double gapSeconds = 0.03);
};

// "http://127.0.0.1:<port>" followed by path, at a port that was free a moment ago and so refuses
// connections: a host that cannot be reached, without leaving 127.0.0.1.
std::string closedPortUrl(std::string_view path = "");
// An address whose host name never resolves and is never asked of a name server: its first label
// is longer than DNS allows, so the C library refuses it before sending anything.
std::string unresolvableUrl(std::string_view path = "");

class HttpTestServer {
 public:
  using Handler = std::function<HttpTestResponse(const HttpTestRequest&)>;

  // Starts listening at once. Without a handler every request gets 200 with an empty body.
  explicit HttpTestServer(Handler handler = {});
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by path.
  std::string url(std::string_view path = "") const;

  void setHandler(Handler handler);
  std::vector<HttpTestRequest> requests() const;
  // Waits until at least n requests have been recorded; false when the time-out passed first.
  bool waitForRequests(std::size_t n, double timeoutSeconds = 10) const;

  // Waits until a client has closed a repeating body's connection before it was all sent; false
  // when the time-out passed first.
  bool waitForClientToLeave(double timeoutSeconds = 10) const;
  // Body bytes sent so far in repeating answers.
  std::size_t repeatedBytesSent() const;

  // Closes every connection and the listener; idempotent.
  void stop();

 private:
  void acceptLoop();
  void serve(int fd);
  // Waits for seconds, or until stop; false when stopped.
  bool pause(double seconds);
  bool sendAll(int fd, std::string_view data);
  // Sends the pieces chunked, over and over, up to `upTo` bytes, then waits for stop.
  void repeat(int fd, const std::vector<HttpTestPiece>& pieces, std::size_t upTo);

  int listenFd_ = -1;
  int port_ = 0;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool stopping_ = false;
  Handler handler_;
  std::vector<HttpTestRequest> requests_;
  bool clientLeft_ = false;
  std::size_t repeatedBytes_ = 0;
  std::vector<int> openFds_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace zarvo::test
