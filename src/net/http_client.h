// HTTP over libcurl: one blocking request at a time per call, for any thread.
//
// httpPerform() sends the request and waits for the whole answer. TLS peers are always verified;
// only http and https are spoken. The body is kept in the response unless callbacks.onData takes
// it piece by piece (downloads, streams). A transfer that cannot finish gives a response whose
// `error` says why; an HTTP error status is not an error here (check `status`). Throws nothing;
// exceptions thrown by the callbacks end the transfer as `cancelled`.
//
// HttpCancel ends transfers from any thread, at once, also while they wait for a silent server.
// One switch may serve several transfers; once cancelled it stays so, and later transfers that
// use it end before they start.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<HttpHeader> headers;
  std::string body;
  double timeoutSeconds = 0;  // the whole transfer; 0: no limit
  double stallSeconds = 0;    // ends a transfer that moves no byte for this long; 0: never
  double connectSeconds = 0;  // limit on making the connection; 0: curl's own (300 s)
  bool followRedirects = false;
  // Without onData: a body growing past this many bytes ends the transfer as tooLarge, so a
  // server cannot fill memory; 0: no limit.
  std::size_t maxBodyBytes = 0;
};

enum class HttpError {
  none,
  cancelled,  // HttpCancel, or a callback said stop
  timeout,    // timeoutSeconds or stallSeconds passed
  resolve,    // the host's name was not found
  connect,    // the connection was refused or the host cannot be reached
  tls,        // the peer's certificate or the handshake failed
  invalid,    // the address cannot be used
  tooLarge,   // the body passed maxBodyBytes
  // The server answered, but its head never ended as HTTP says: past kMaxHeadBytes (over every
  // interim answer), interim (1xx) answers without a final one before the transfer ended (idle
  // limit, deadline, close), or a reply that is not HTTP.
  badAnswer,
  transfer,   // anything else: the connection broke, the answer was cut short or malformed
};

// The most bytes of head an answer may send, its interim answers included; real heads are a few
// kilobytes.
inline constexpr std::size_t kMaxHeadBytes = 256 * 1024;

struct HttpResponse {
  HttpError error = HttpError::none;
  std::string errorText;  // curl's description when error is not none
  // connect: the host answered that nothing takes connections on the port (ECONNREFUSED), so
  // the network is there, unlike a host that cannot be reached.
  bool refused = false;
  int status = 0;         // 0 when no answer came
  std::vector<HttpHeader> headers;  // of the final answer, in order
  std::string body;

  bool ok() const { return error == HttpError::none; }
  // The last header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

// Adds one line of an answer's head, as the transfer receives it, to `response`: a status line
// ("HTTP/...") starts a new answer and drops the headers before it (a redirect, a 100 Continue); a
// line holding ":" adds a header with the blanks around its name and value trimmed; any other line
// is ignored.
void httpHeadLine(HttpResponse& response, std::string_view line);

class HttpCancel {
 public:
  HttpCancel() = default;
  HttpCancel(const HttpCancel&) = delete;
  HttpCancel& operator=(const HttpCancel&) = delete;

  void cancel();
  bool cancelled() const;

 private:
  friend class HttpTransfer;
  // Called by transfers as they start and end; enter() is false when already cancelled.
  bool enter(void* multi);
  void leave(void* multi);

  mutable std::mutex mu_;
  bool cancelled_ = false;
  std::vector<void*> active_;
};

struct HttpCallbacks {
  // Once, with status and headers (body empty), before the first body byte. False stops the transfer.
  std::function<bool(const HttpResponse& head)> onHead;
  // Each piece of the body as it arrives. False stops the transfer.
  std::function<bool(std::string_view piece)> onData;
};

HttpResponse httpPerform(const HttpRequest& request, const HttpCallbacks& callbacks = {},
                         HttpCancel* cancel = nullptr);

}  // namespace zarvo
