/*
 * Accepts connections on a loopback port with one thread, answers each on a thread of its own, and
 * lets the test's thread watch. serve() reads a request, records it, calls the handler and sends
 * the answer in the manner the response asks for. mu_ guards the handler, the records, the open
 * sockets and the stop flag; cv_ announces changes, so the test's waits and a connection's pauses
 * share it. stop() sets the flag, shuts the sockets down to wake blocked threads, then joins the
 * acceptor before the connections.
 */
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace zarvo::test {
namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower() is undefined for negative values, which a plain char above 127 may be,
           // hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

const char* reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

bool hasHeader(const std::vector<std::pair<std::string, std::string>>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return equalsNoCase(h.first, name); });
}

// Reads from fd into buf until it holds at least `want` bytes; false on close or error.
bool readAtLeast(int fd, std::string& buf, std::size_t want) {
  char chunk[16384];
  while (buf.size() < want) {
    // May read past `want`; the surplus stays in buf, so callers cut out the length they need.
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> HttpTestRequest::header(std::string_view name) const {
  for (const auto& h : headers)
    if (equalsNoCase(h.first, name)) return h.second;
  return std::nullopt;
}

HttpTestResponse HttpTestResponse::text(int status, std::string body, std::string contentType) {
  HttpTestResponse r;
  r.status = status;
  r.headers.emplace_back("Content-Type", std::move(contentType));
  r.pieces.push_back({std::move(body), 0});
  return r;
}

// For a file of 10 bytes, "bytes=2-5" gives first 2 and last 5, so 4 bytes and "bytes 2-5/10";
// "bytes=-3" gives 7-9, "bytes=8-" gives 8-9, and "bytes=10-" gives 416.
HttpTestResponse HttpTestResponse::ranged(const HttpTestRequest& request, const std::string& whole,
                                          bool honourRange) {
  HttpTestResponse r;
  r.headers.emplace_back("Accept-Ranges", "bytes");
  const std::size_t size = whole.size();
  auto range = request.header("Range");
  // rfind() from position 0 tests the prefix only. A range in another unit is ignored and gets the
  // whole file.
  if (!honourRange || !range || range->rfind("bytes=", 0) != 0) {
    r.pieces.push_back({whole, 0});
    return r;
  }
  const std::string ask = range->substr(6);
  const auto dash = ask.find('-');
  std::size_t first = 0;
  // size - 1 would wrap around for an empty file. No range of an empty file is satisfiable, so the
  // 0 is not sent.
  std::size_t last = size == 0 ? 0 : size - 1;
  bool satisfiable = dash != std::string::npos;
  if (satisfiable && dash == 0) {  // the last n bytes
    const std::size_t n = std::stoull(ask.substr(1));
    satisfiable = n > 0 && size > 0;
    first = n >= size ? 0 : size - n;
  } else if (satisfiable) {
    first = std::stoull(ask.substr(0, dash));
    // An end past the file is pulled back: "bytes=4-99" of 10 bytes ends at 9.
    if (dash + 1 < ask.size()) last = std::min<std::size_t>(last, std::stoull(ask.substr(dash + 1)));
    satisfiable = first < size && first <= last;
  }
  if (!satisfiable) {
    r.status = 416;
    r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    return r;
  }
  r.status = 206;
  r.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                              std::to_string(size));
  r.pieces.push_back({whole.substr(first, last - first + 1), 0});
  return r;
}

HttpTestResponse HttpTestResponse::events(const std::string& body, const std::vector<std::size_t>& cuts, bool chunked,
                                          double gapSeconds) {
  HttpTestResponse r;
  r.headers.emplace_back("Content-Type", "text/event-stream");
  r.chunked = chunked;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    // Cuts are expected in ascending order; one at or before the last cut is skipped. A body of 10
    // bytes with cuts 4, 4 and 20 gives two pieces, of 4 and 6 bytes.
    cut = std::min(cut, body.size());
    if (cut <= from) continue;
    r.pieces.push_back({body.substr(from, cut - from), r.pieces.empty() ? 0 : gapSeconds});
    from = cut;
  }
  if (from < body.size()) r.pieces.push_back({body.substr(from), r.pieces.empty() ? 0 : gapSeconds});
  return r;
}

HttpTestServer::HttpTestServer(Handler handler) : handler_(std::move(handler)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname() below reads back which one.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listenFd_);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  // Started last, when the socket already listens and port_ is set.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

HttpTestServer::~HttpTestServer() { stop(); }

std::string HttpTestServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpTestServer::setHandler(Handler handler) {
  std::lock_guard lock(mu_);
  handler_ = std::move(handler);
}

std::vector<HttpTestRequest> HttpTestServer::requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

bool HttpTestServer::waitForRequests(std::size_t n, double timeoutSeconds) const {
  std::unique_lock lock(mu_);
  // A request is recorded before its handler runs, so it may still be unanswered when this returns
  // true.
  return cv_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return requests_.size() >= n; });
}

void HttpTestServer::stop() {
  std::vector<std::thread> threads;
  {
    // The flag changes under the lock that pause() tests it with, so a thread about to wait cannot
    // miss the wake-up.
    std::lock_guard lock(mu_);
    if (stopping_) return;
    stopping_ = true;
    // Wakes accept() and every recv() or send() that waits.
    ::shutdown(listenFd_, SHUT_RDWR);
    for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
  }
  cv_.notify_all();
  // Once the acceptor has ended nothing more is added to connections_, so the swap below takes
  // every thread.
  acceptor_.join();
  {
    std::lock_guard lock(mu_);
    threads.swap(connections_);
  }
  // Joined without the lock, because each connection takes mu_ in order to finish.
  for (auto& t : threads) t.join();
  ::close(listenFd_);
}

void HttpTestServer::acceptLoop() {
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(mu_);
    // The flag is tested and the socket listed under one lock: either stop() finds the socket in
    // openFds_, or it is closed here.
    if (stopping_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd < 0) continue;
    openFds_.push_back(fd);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

bool HttpTestServer::pause(double seconds) {
  std::unique_lock lock(mu_);
  if (seconds <= 0) return !stopping_;
  // cv_ is also notified for new requests and departed clients, so the predicate keeps those from
  // cutting the pause short.
  cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping_; });
  return !stopping_;
}

bool HttpTestServer::sendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE and
    // end the test process.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void HttpTestServer::serve(int fd) {
  // Every return below goes through this. The descriptor leaves openFds_ before it is closed, so
  // stop() cannot shut down a later socket that was given the same number.
  auto finish = [&] {
    std::lock_guard lock(mu_);
    openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  };

  // The request head, then its body.
  std::string buf;
  std::size_t headEnd;
  for (;;) {
    headEnd = buf.find("\r\n\r\n");
    if (headEnd != std::string::npos) break;
    // One byte more than is held means: wait for any new data.
    if (!readAtLeast(fd, buf, buf.size() + 1)) return finish();
  }
  HttpTestRequest req;
  std::string_view head(buf.data(), headEnd);
  std::size_t lineEnd = head.find("\r\n");
  std::string_view requestLine = head.substr(0, lineEnd);
  // In "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from 4.
  const auto sp1 = requestLine.find(' ');
  const auto sp2 = requestLine.find(' ', sp1 + 1);
  req.method = std::string(requestLine.substr(0, sp1));
  req.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
  // The head was cut before its blank line, so the last header has no line end; npos then takes
  // the rest and ends the loop.
  while (lineEnd != std::string_view::npos && lineEnd < head.size()) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    std::string_view line = head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                                 : lineEnd - start);
    if (auto colon = line.find(':'); colon != std::string_view::npos)
      req.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  // Must precede reading the body: such a client may hold it back until this interim answer
  // arrives.
  if (auto expect = req.header("Expect"); expect && equalsNoCase(*expect, "100-continue"))
    sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
  const std::size_t length = req.header("Content-Length") ? std::stoull(*req.header("Content-Length")) : 0;
  // What is left in buf is the part of the body that arrived along with the head.
  buf.erase(0, headEnd + 4);
  if (!readAtLeast(fd, buf, length)) return finish();
  req.body = buf.substr(0, length);

  Handler handler;
  {
    std::lock_guard lock(mu_);
    requests_.push_back(req);
    // Copied so that the handler runs without the lock: a slow one does not hold up other
    // connections, and it may call requests() itself.
    handler = handler_;
  }
  cv_.notify_all();
  HttpTestResponse res = handler ? handler(req) : HttpTestResponse{};

  if (res.stall) {
    // About 31 years; in practice the wait ends with stop().
    pause(1e9);
    return finish();
  }
  if (res.endlessHead) {
    bool sent = sendAll(fd, res.headStart);
    while (sent && pause(res.endlessHead->delaySeconds)) sent = sendAll(fd, res.endlessHead->data);
    // When stop() ends the pause, sent is still true and nothing is recorded. A send that fails
    // because of stop() is ruled out by the flag.
    if (!sent) {
      std::lock_guard lock(mu_);
      clientLeft_ = clientLeft_ || !stopping_;
      cv_.notify_all();
    }
    return finish();
  }
  std::size_t total = 0;
  // The full size is announced even with closeAfter, so the client can tell that the body was cut
  // short.
  for (const auto& p : res.pieces) total += p.data.size();
  std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + reason(res.status) + "\r\n";
  for (const auto& [name, value] : res.headers) out += name + ": " + value + "\r\n";
  if (res.chunked || res.repeatUpTo) out += "Transfer-Encoding: chunked\r\n";
  else if (!hasHeader(res.headers, "Content-Length")) out += "Content-Length: " + std::to_string(total) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (!sendAll(fd, out)) return finish();

  // These answers have no body in HTTP, yet their headers, with any Content-Length, are sent as
  // usual.
  const bool bodyless = req.method == "HEAD" || res.status == 204 || res.status == 304;
  if (res.repeatUpTo && !bodyless) {
    repeat(fd, res.pieces, *res.repeatUpTo);
    return finish();
  }
  std::size_t budget = res.closeAfter.value_or(total);
  for (const auto& piece : res.pieces) {
    if (bodyless) break;
    if (!pause(piece.delaySeconds)) return finish();
    std::string_view data(piece.data);
    // With closeAfter 5 and pieces of 3 and 4 bytes, the first leaves a budget of 2, and the
    // second is cut to 2 bytes before the connection closes.
    const bool cut = data.size() > budget;
    if (cut) data = data.substr(0, budget);
    budget -= data.size();
    if (res.chunked) {
      char size[32];
      // The chunk's size, in hexadecimal (26 bytes is "1a"), is that of the whole piece even when
      // it is cut, so the client sees an unfinished chunk.
      std::snprintf(size, sizeof size, "%zx\r\n", piece.data.size());
      if (!sendAll(fd, size) || !sendAll(fd, data) || (!cut && !sendAll(fd, "\r\n"))) return finish();
    } else if (!sendAll(fd, data)) {
      return finish();
    }
    if (cut) return finish();
  }
  // The zero chunk marks a complete body, so it is withheld when closeAfter is set.
  if (res.chunked && !bodyless && !res.closeAfter) sendAll(fd, "0\r\n\r\n");
  finish();
}

void HttpTestServer::repeat(int fd, const std::vector<HttpTestPiece>& pieces, std::size_t upTo) {
  std::size_t sent = 0;
  // The limit is tested between rounds: pieces of 10 bytes in all with upTo 25 send 30.
  while (sent < upTo && !pieces.empty()) {
    for (const auto& piece : pieces) {
      if (piece.delaySeconds > 0 && !pause(piece.delaySeconds)) return;
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", piece.data.size());
      if (!sendAll(fd, size) || !sendAll(fd, piece.data) || !sendAll(fd, "\r\n")) {
        std::lock_guard lock(mu_);
        clientLeft_ = clientLeft_ || !stopping_;
        cv_.notify_all();
        return;
      }
      sent += piece.data.size();
      std::lock_guard lock(mu_);
      repeatedBytes_ += piece.data.size();
    }
  }
  // No closing zero chunk was sent, so the client still takes the body to be unfinished.
  pause(1e9);
}

bool HttpTestServer::waitForClientToLeave(double timeoutSeconds) const {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return clientLeft_; });
}

std::size_t HttpTestServer::repeatedBytesSent() const {
  std::lock_guard lock(mu_);
  return repeatedBytes_;
}

// The socket is bound to learn a free port but does not listen, and is closed before the address
// is returned.
std::string closedPortUrl(std::string_view path) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + std::string(path);
}

std::string unresolvableUrl(std::string_view path) {
  // A DNS label holds at most 63 characters; this one has 64.
  return "http://" + std::string(64, 'y') + ".invalid" + std::string(path);
}

}  // namespace zarvo::test
