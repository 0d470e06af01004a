/*
 * Carries out one HTTP request on the calling thread with libcurl, blocking until it has ended,
 * and sorts the outcome into an HttpResponse. A transfer registers with the optional HttpCancel,
 * sets its curl options, then drives a multi handle, from inside which libcurl calls back with
 * head lines and body pieces. The head goes to the caller before the first body piece, or after
 * the transfer when no body came. The callbacks run on the transfer's own thread, so its flags
 * need no lock; HttpCancel is what other threads may touch, under its mutex.
 */
#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <memory>

namespace zarvo {
namespace {

void initCurlOnce() {
  static std::once_flag once;
  // Once per process; the library's global state goes with the process rather than through
  // curl_global_cleanup, which is not thread-safe and would need to know which handle is the last.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Sizes are compared first so that std::equal cannot read past b. The casts matter because tolower
// is undefined for a negative char.
bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Line ends are cut from the back, so the "\r\n" that closes a head becomes empty, which onHeader
// relies on. The result points into s and owns nothing.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

HttpError classify(CURLcode code) {
  switch (code) {
    case CURLE_OK: return HttpError::none;
    // The total, connect and stall limits set in configure() all end with this one code.
    case CURLE_OPERATION_TIMEDOUT: return HttpError::timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpError::resolve;
    case CURLE_COULDNT_CONNECT: return HttpError::connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return HttpError::tls;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpError::invalid;
    case CURLE_WEIRD_SERVER_REPLY: return HttpError::badAnswer;
    default: return HttpError::transfer;
  }
}

// CURL and CURLM are the same type to C++, so each handle kind has its own deleter.
struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
  void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

// Searches from the back, so the last of several equal names wins. A header present with no value
// gives an empty string, not nullopt.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (auto it = headers.rbegin(); it != headers.rend(); ++it)
    if (equalsNoCase(it->name, name)) return it->value;
  return std::nullopt;
}

void httpHeadLine(HttpResponse& response, std::string_view line) {
  if (line.rfind("HTTP/", 0) == 0) {
    response.headers.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    response.headers.push_back({std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
  }
}

// The wakeups happen under the lock: leave() needs the same lock, so a handle cannot be
// unregistered and destroyed while it is being woken.
void HttpCancel::cancel() {
  std::lock_guard lock(mu_);
  cancelled_ = true;
  for (void* multi : active_) curl_multi_wakeup(static_cast<CURLM*>(multi));
}

bool HttpCancel::cancelled() const {
  std::lock_guard lock(mu_);
  return cancelled_;
}

// Checking the flag and registering under one lock leaves no gap: a cancel() either comes first
// and is seen here, or comes later and finds the handle to wake.
bool HttpCancel::enter(void* multi) {
  std::lock_guard lock(mu_);
  if (cancelled_) return false;
  active_.push_back(multi);
  return true;
}

void HttpCancel::leave(void* multi) {
  std::lock_guard lock(mu_);
  active_.erase(std::remove(active_.begin(), active_.end(), multi), active_.end());
}

// One transfer: the curl handles and what the callbacks gather.
class HttpTransfer {
 public:
  HttpTransfer(const HttpRequest& request, const HttpCallbacks& callbacks, HttpCancel* cancel)
      : request_(request), callbacks_(callbacks), cancel_(cancel) {}

  HttpResponse run() {
    initCurlOnce();
    easy_.reset(curl_easy_init());
    multi_.reset(curl_multi_init());
    if (!easy_ || !multi_) return failure(HttpError::transfer, "curl could not start");
    if (cancel_ && !cancel_->enter(multi_.get())) return failure(HttpError::cancelled, "cancelled");
    const bool configured = configure();
    const CURLcode code = configured ? drive() : CURLE_OK;
    // Must run even when configure() failed, and before multi_ is destroyed, or cancel() could
    // wake a dead handle.
    if (cancel_) cancel_->leave(multi_.get());
    if (!configured) return failure(HttpError::invalid, "bad request settings");

    // Tested before stopped_, because exceeding the body limit sets both flags and would otherwise
    // be reported as cancelled.
    if (tooLarge_) {
      return failure(HttpError::tooLarge, "body larger than " + std::to_string(request_.maxBodyBytes) + " bytes");
    }
    // A callback's refusal also counts as cancelled. A cancel() that came after the transfer had
    // completed with CURLE_OK does not discard the answer.
    if (stopped_ || (cancel_ && cancel_->cancelled() && code != CURLE_OK))
      return failure(HttpError::cancelled, "cancelled");
    // No body piece arrived, as with HEAD or an empty answer, so onWrite never delivered the head.
    if (code == CURLE_OK && !headSent_) {
      sendHead();
      if (stopped_) return failure(HttpError::cancelled, "cancelled");
    }
    // Comes before the general error branch: onHeader returning 0 makes curl report a write error,
    // which classify() would turn into transfer.
    if (headTooLarge_) return failure(HttpError::badAnswer, "head larger than " + std::to_string(kMaxHeadBytes) + " bytes");
    if (code != CURLE_OK) {
      // Once a status line came, the head's failing to end is the server's doing, not the network's.
      const bool headUnended = statusLineSeen_ && !finalHeadEnded_;
      response_.error = headUnended ? HttpError::badAnswer : classify(code);
      response_.errorText = curl_easy_strerror(code);
      if (headUnended) response_.errorText += " (the answer's head did not end)";
      long osError = 0;
      // Tells a host that answered with a refusal from one that could not be reached; curl gives
      // CURLE_COULDNT_CONNECT for both.
      response_.refused = response_.error == HttpError::connect &&
                          curl_easy_getinfo(easy_.get(), CURLINFO_OS_ERRNO, &osError) == CURLE_OK &&
                          osError == ECONNREFUSED;
    }
    long status = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    response_.status = static_cast<int>(status);
    return std::move(response_);
  }

 private:
  bool configure() {
    CURL* h = easy_.get();
    bool ok = curl_easy_setopt(h, CURLOPT_URL, request_.url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpTransfer::onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);

    if (request_.method == "GET") {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (request_.method == "HEAD") {
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
      // POSTFIELDS turns the request into a POST; CUSTOMREQUEST replaces just the method word, so
      // a PUT with a body travels the same way.
      if (request_.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
      if (request_.method == "POST" || !request_.body.empty()) {
        // The explicit size lets the body hold zero bytes. curl does not copy the data, so
        // request_.body must stay unchanged until the transfer ends.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request_.body.data());
      }
    }
    for (const auto& hd : request_.headers) {
      // On failure curl_slist_append returns null and leaves the old list intact, so ownership is
      // released first and then whichever list is valid is taken back.
      curl_slist* list = headerList_.release();
      curl_slist* added = curl_slist_append(list, (hd.name + ": " + hd.value).c_str());
      headerList_.reset(added ? added : list);
      if (!added) return false;
    }
    if (headerList_) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList_.get());
    // Rounded up because curl reads 0 as no limit: 0.0004 s gives 0.4, then 1 ms. Zero or a
    // negative value leaves curl's default.
    if (request_.timeoutSeconds > 0)
      curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(request_.timeoutSeconds * 1000)));
    if (request_.connectSeconds > 0)
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(request_.connectSeconds * 1000)));
    if (request_.stallSeconds > 0) {
      // Together these end the transfer when it averages below 1 byte per second for the given
      // time, in whole seconds: 0.5 becomes 1.
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::ceil(request_.stallSeconds)));
    }
    if (request_.followRedirects) {
      curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
      // A secure request must not be redirected into plain text.
      const bool secure = request_.url.rfind("https:", 0) == 0;
      curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    }
    return ok && curl_multi_add_handle(multi_.get(), h) == CURLM_OK;
  }

  CURLcode drive() {
    // Stays in place when the loop is left before curl reports a result, so run() sees a code
    // other than CURLE_OK and can report the cancel.
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    while (running > 0) {
      if (curl_multi_perform(multi_.get(), &running) != CURLM_OK) {
        code = CURLE_FAILED_INIT;
        break;
      }
      if (stopped_ || (cancel_ && cancel_->cancelled())) break;
      // Sleeps until there is socket activity, a wakeup from HttpCancel::cancel(), or one second
      // has passed.
      if (running > 0 && curl_multi_poll(multi_.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
        code = CURLE_FAILED_INIT;
        break;
      }
      if (cancel_ && cancel_->cancelled()) break;
    }
    int left = 0;
    // Read even after an early break: a transfer that had already finished replaces the initial
    // code with its real result.
    while (CURLMsg* msg = curl_multi_info_read(multi_.get(), &left))
      if (msg->msg == CURLMSG_DONE) code = msg->data.result;
    curl_multi_remove_handle(multi_.get(), easy_.get());
    return code;
  }

  // Headers and body gathered so far stay in the response. The status is 0 when no answer came or
  // the easy handle was not created.
  HttpResponse failure(HttpError error, std::string text) {
    response_.error = error;
    response_.errorText = std::move(text);
    long status = 0;
    if (easy_) curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    response_.status = static_cast<int>(status);
    return std::move(response_);
  }

  void sendHead() {
    // Set before the callback runs, so onHead is called at most once, even when it refuses.
    headSent_ = true;
    long status = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    response_.status = static_cast<int>(status);
    if (callbacks_.onHead && !guarded([&] { return callbacks_.onHead(response_); })) stopped_ = true;
  }

  // An exception must not unwind through curl's C code, so a throwing callback counts as one that
  // returned false and stops the transfer.
  template <typename F>
  bool guarded(F f) {
    try {
      return f();
    } catch (...) {
      return false;
    }
  }

  static size_t onHeader(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    const std::string_view line(data, size * count);
    // Sums the heads of the whole transfer, redirects and interim answers included; it is not
    // reset at a new status line.
    t->headBytes_ += line.size();
    if (t->headBytes_ > kMaxHeadBytes) {
      t->headTooLarge_ = true;
      // Returning a count other than the one given makes curl abort the transfer.
      return 0;
    }
    if (line.rfind("HTTP/", 0) == 0) {
      t->statusLineSeen_ = true;
      // A redirect's head may have ended already; the new status line starts another one that must
      // end in its turn.
      t->finalHeadEnded_ = false;
      // "HTTP/1.1 103 Early Hints": an interim answer's code starts with 1.
      const auto space = line.find(' ');
      t->interim_ = space != std::string_view::npos && space + 1 < line.size() && line[space + 1] == '1';
    } else if (trim(line).empty() && t->statusLineSeen_ && !t->interim_) {
      t->finalHeadEnded_ = true;
    }
    httpHeadLine(t->response_, line);
    return line.size();
  }

  static size_t onWrite(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    const size_t n = size * count;
    if (!t->headSent_) t->sendHead();
    // Also catches a refusal that onHead made in the sendHead() just above.
    if (t->stopped_) return 0;
    std::string_view piece(data, n);
    // With onData set, the pieces go to it alone: response_.body stays empty and maxBodyBytes is
    // not applied.
    if (t->callbacks_.onData) {
      if (!t->guarded([&] { return t->callbacks_.onData(piece); })) {
        t->stopped_ = true;
        return 0;
      }
    } else if (t->request_.maxBodyBytes && piece.size() > t->request_.maxBodyBytes - t->response_.body.size()) {
      // The body never exceeds the limit, so the subtraction cannot wrap. With a limit of 10 and 8
      // bytes held, a piece of 3 exceeds the remaining 2 and is dropped whole. A limit of 0 means
      // none.
      t->stopped_ = true;
      t->tooLarge_ = true;
      return 0;
    } else {
      t->response_.body.append(piece);
    }
    return n;
  }

  // References, not copies: both must outlive run().
  const HttpRequest& request_;
  const HttpCallbacks& callbacks_;
  HttpCancel* cancel_;
  // Declared so that the header list outlives the handle that points at it.
  std::unique_ptr<curl_slist, ListDeleter> headerList_;
  std::unique_ptr<CURL, EasyDeleter> easy_;
  std::unique_ptr<CURLM, MultiDeleter> multi_;
  HttpResponse response_;
  bool headSent_ = false;
  bool stopped_ = false;
  bool tooLarge_ = false;
  std::size_t headBytes_ = 0;
  bool headTooLarge_ = false;
  bool statusLineSeen_ = false;
  bool interim_ = false;  // the last status line was of a 1xx answer
  bool finalHeadEnded_ = false;
};

// Each call uses a fresh HttpTransfer, since run() moves the response out. cancel may be null;
// otherwise it must outlive the call.
HttpResponse httpPerform(const HttpRequest& request, const HttpCallbacks& callbacks, HttpCancel* cancel) {
  return HttpTransfer(request, callbacks, cancel).run();
}

}  // namespace zarvo
