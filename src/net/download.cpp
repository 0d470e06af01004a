#include "net/download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include "core/bos_joylar.h"
#include "core/main_queue.h"
#include "core/vumra_log.h"

namespace zarvo {
namespace {

using Path = std::filesystem::path;

// One mutex per partial file, shared by every attempt on it in this process. Attempts hold their
// own reference, so a lock outlives the table at exit.
std::shared_ptr<std::mutex> fileLock(const Path& part) {
  static std::mutex mu;
  static std::map<std::string, std::weak_ptr<std::mutex>> locks;
  std::error_code ec;
  Path key = std::filesystem::absolute(part, ec).lexically_normal();
  std::lock_guard lock(mu);
  auto& slot = locks[key.string()];
  auto held = slot.lock();
  if (!held) {
    held = std::make_shared<std::mutex>();
    slot = held;
  }
  return held;
}

std::int64_t fileSize(const Path& p) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

std::string systemText(int err) { return std::strerror(err); }

}  // namespace

std::optional<std::int64_t> contentLength(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end == s.data()) return std::nullopt;
  return v;
}

std::optional<std::int64_t> contentRangeStart(std::string_view v) {
  if (v.size() < 6) return std::nullopt;
  for (std::size_t i = 0; i < 5; ++i)
    if (std::tolower(static_cast<unsigned char>(v[i])) != "bytes"[i]) return std::nullopt;
  v.remove_prefix(5);
  if (v.front() != ' ') return std::nullopt;
  return contentLength(v);
}

std::string networkErrorText(HttpError xato) {
  switch (xato) {
    case HttpError::resolve: return "Server topilmadi. Internetni tekshirib, qayta urinib koʻring.";
    case HttpError::connect: return "Serverga ulanib boʻlmadi. Internetni tekshirib, qayta urinib koʻring.";
    case HttpError::timeout: return "Server uzoq vaqt javob bermadi. Internetni tekshirib, qayta urinib koʻring.";
    case HttpError::tls: return "Server bilan xavfsiz ulanish oʻrnatilmadi. Qayta urinib koʻring.";
    case HttpError::invalid: return "Yuklab olish manzili notoʻgʻri sozlangan.";
    case HttpError::badAnswer: return "Server notoʻgʻri javob berdi. Keyinroq qayta urinib koʻring.";
    default: return "Tarmoq ulanishi uzildi. Internetni tekshirib, qayta urinib koʻring.";
  }
}

Error<DownloadError> DownloadError::rejected(std::string why) { return {{.reason = Reason::rejected}, std::move(why)}; }

Error<DownloadError> DownloadError::writeFailed(std::string why) { return {{.reason = Reason::writeFailed}, std::move(why)}; }

namespace {

Error<DownloadError> httpStatusError(int status) {
  return {{.reason = DownloadError::Reason::httpStatus, .status = status}, "HTTP " + std::to_string(status)};
}

Error<DownloadError> sizeError(DownloadError::Reason reason, std::int64_t present, std::int64_t expected) {
  return {{.reason = reason, .present = present, .expected = expected},
          std::to_string(present) + " / " + std::to_string(expected) + " bayt"};
}

}  // namespace

struct ResumableDownload::State : std::enable_shared_from_this<ResumableDownload::State> {
  explicit State(DownloadJob j) : job(std::move(j)) {}

  const DownloadJob job;
  Progress onProgress;  // main thread only
  Finish onFinish;      // main thread only
  std::function<void()> onWaiting;  // main thread only
  bool started = false;   // main thread only
  bool reported = false;  // main thread only

  std::atomic<bool> cancelled{false};
  HttpCancel http;

  // The partial file's descriptor; cancel() closes it under this lock so no write follows.
  std::mutex fileMu;
  int fd = -1;

  // Wakes a retry pause on cancel, and tells waitEnded() the worker is gone.
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  bool ended = false;

  // Worker only.
  std::int64_t received = 0;
  std::int64_t total = 0;
  double lastTick = 0;
  std::int64_t lastBytes = 0;

  void log(const std::string& msg) const { VumraLog::write(job.logPrefix + msg); }

  void closeFile() {
    std::lock_guard lock(fileMu);
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // Empties the partial file; false when it is closed (cancelled) or cannot be emptied.
  bool emptyFile() {
    std::lock_guard lock(fileMu);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) return false;
    received = 0;
    lastBytes = 0;
    return true;
  }

  // Appends a piece; an empty optional on success, else the system's text ("" when cancelled).
  std::optional<std::string> append(std::string_view piece) {
    std::lock_guard lock(fileMu);
    if (fd < 0) return std::string();
    while (!piece.empty()) {
      ssize_t n = ::write(fd, piece.data(), piece.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return systemText(errno);
      }
      piece.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
  }

  // Sleeps for seconds unless cancelled first; true when not cancelled.
  bool pause(double seconds) {
    std::unique_lock lock(mu);
    cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return cancelled.load(); });
    return !cancelled;
  }

  void sample() {
    const double now = job.clock->monotonic();
    const double dt = now - lastTick;
    if (dt < job.progressSeconds) return;
    const double speed = static_cast<double>(received - lastBytes) / dt;
    lastTick = now;
    lastBytes = received;
    postToMain([self = shared_from_this(), r = received, t = total, speed] {
      if (!self->cancelled && !self->reported && self->onProgress) self->onProgress(r, t, speed);
    });
  }

  void reportWaiting() {
    postToMain([self = shared_from_this()] {
      if (!self->cancelled && !self->reported && self->onWaiting) self->onWaiting();
    });
  }

  void report(DownloadResult result) {
    postToMain([self = shared_from_this(), result = std::move(result)] {
      if (self->cancelled || self->reported) return;
      self->reported = true;
      if (auto finish = std::move(self->onFinish)) {
        self->onFinish = nullptr;
        finish(result);
      }
    });
  }

  // What a transfer keeps across its requests.
  struct Transfer {
    std::int64_t offset = 0;     // where the next request starts
    std::int64_t most = 0;       // the most bytes the file may hold; 0: no limit
    double deadline = 0;         // the monotonic time by which the whole transfer ends
    bool restarted = false;      // the server once sent from elsewhere and the file started over
    bool waitingLogged = false;  // the wait for the network was logged and reported
    std::int64_t checkedAt = 0;  // the file's size at the last check
  };

  // How one request ended: its response and what its callbacks decided.
  struct RequestEnd {
    HttpResponse res;
    std::optional<DownloadResult> stop;  // a callback ended the transfer with this result
    bool restart = false;                // the server sent from another place than asked
    bool whole = false;                  // a resumed file was already whole (416)
  };

  // What to do after a request no host answered.
  enum class Retry { again, cancelled, no };

  void run();
  std::optional<DownloadResult> attempt();
  std::optional<DownloadResult> transfer(std::int64_t offset);
  HttpRequest request(const Transfer& t) const;
  RequestEnd perform(Transfer& t);
  bool takeHead(const HttpResponse& head, const Transfer& t, RequestEnd& o);
  bool takePiece(std::string_view piece, Transfer& t, RequestEnd& o);
  DownloadResult stopped(DownloadResult stop);
  std::optional<DownloadResult> startOver(Transfer& t);
  Retry waitToRetry(const HttpResponse& res, Transfer& t);
  std::optional<DownloadResult> finishFile();
  DownloadResult completeFile(std::int64_t size) {
    if (job.complete) return job.complete(job.partFile, size);
    return size;
  }
};

void ResumableDownload::State::run() {
  {
    auto lock = fileLock(job.partFile);
    std::lock_guard held(*lock);
    if (auto result = attempt(); result && !cancelled) report(std::move(*result));
    closeFile();
  }
  std::lock_guard lock(mu);
  ended = true;
  cv.notify_all();
}

std::optional<DownloadResult> ResumableDownload::State::attempt() {
  if (cancelled) return std::nullopt;
  if (job.prepare) {
    if (auto result = job.prepare()) return result;
  }
  if (job.alreadyDone && job.alreadyDone()) return job.expectedBytes;

  std::error_code ec;
  std::filesystem::create_directories(job.partFile.parent_path(), ec);
  if (ec) return DownloadError::writeFailed(ec.message());

  const std::int64_t expected = job.expectedBytes;
  const std::int64_t size = fileSize(job.partFile);
  if (expected > 0 && size == expected) {
    log(".part toʻliq — tarmoqsiz yakunlanmoqda");
    return completeFile(size);
  }
  std::int64_t offset = size;
  if (size < 1 || (expected > 0 && size > expected) || (expected == 0 && job.maxBytes > 0 && size > job.maxBytes)) {
    ::unlink(job.partFile.c_str());
    offset = 0;
  }
  {
    std::lock_guard lock(fileMu);
    if (cancelled) return std::nullopt;
    fd = ::open(job.partFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
      const std::string reason = systemText(errno);
      log("'" + job.partFile.filename().string() + "' ochilmadi: " + reason);
      return DownloadError::writeFailed(reason);
    }
  }
  received = offset;
  lastBytes = offset;
  lastTick = job.clock->monotonic();
  total = expected;
  log(offset > 0 ? std::to_string(offset) + " baytdan davom ettirilmoqda" : std::string("yuklab olish boshlandi"));
  return transfer(offset);
}

std::optional<DownloadResult> ResumableDownload::State::transfer(std::int64_t offset) {
  Transfer t{.offset = offset,
             .most = job.expectedBytes > 0 ? job.expectedBytes : job.maxBytes,
             .deadline = job.clock->monotonic() + job.totalSeconds,
             .checkedAt = offset};
  for (;;) {
    RequestEnd o = perform(t);
    if (cancelled) return std::nullopt;
    if (o.whole) {
      log(".part toʻliq (416)");
      break;
    }
    if (o.stop) return stopped(std::move(*o.stop));
    if (o.restart) {
      if (auto failed = startOver(t)) return failed;
      continue;
    }
    const Retry retry = waitToRetry(o.res, t);
    if (retry == Retry::cancelled) return std::nullopt;
    if (retry == Retry::again) continue;
    if (!o.res.ok()) {
      log("tarmoq xatosi — " + o.res.errorText);
      return Error<DownloadError>{{.reason = DownloadError::Reason::network, .network = o.res.error}, o.res.errorText};
    }
    break;
  }
  return finishFile();
}

HttpRequest ResumableDownload::State::request(const Transfer& t) const {
  HttpRequest req;
  req.url = job.url;
  req.headers = job.headers;
  if (t.offset > 0) req.headers.push_back({"Range", "bytes=" + std::to_string(t.offset) + "-"});
  req.connectSeconds = job.idleSeconds;
  req.stallSeconds = job.idleSeconds;
  req.timeoutSeconds = std::max(t.deadline - job.clock->monotonic(), 0.001);
  req.followRedirects = true;
  return req;
}

ResumableDownload::State::RequestEnd ResumableDownload::State::perform(Transfer& t) {
  RequestEnd o;
  HttpCallbacks cb;
  cb.onHead = [&](const HttpResponse& head) { return takeHead(head, t, o); };
  cb.onData = [&](std::string_view piece) { return takePiece(piece, t, o); };
  o.res = httpPerform(request(t), cb, &http);
  return o;
}

// Whether the body that follows this head is to be written.
bool ResumableDownload::State::takeHead(const HttpResponse& head, const Transfer& t, RequestEnd& o) {
  if (head.status == 416 && t.offset > 0 && job.expectedBytes == 0) {
    o.whole = true;
    return false;
  }
  if (head.status == 200 && received > 0) {
    log("server Range'ni qoʻllamadi — noldan boshlanadi");
    emptyFile();
  } else if (head.status == 206 && contentRangeStart(head.header("Content-Range").value_or("")) != t.offset) {
    o.restart = true;
    return false;
  } else if (head.status != 200 && head.status != 206) {
    o.stop = httpStatusError(head.status);
    return false;
  }
  // A length no file could reach on top of the offset is the server's error, not a total.
  if (auto length = contentLength(head.header("Content-Length").value_or(""));
      length && *length > 0 && *length <= std::numeric_limits<std::int64_t>::max() - received)
    total = received + *length;
  return true;
}

// Writes a piece of the body; false (with the reason in o.stop, if any) ends the request.
bool ResumableDownload::State::takePiece(std::string_view piece, Transfer& t, RequestEnd& o) {
  const auto size = static_cast<std::int64_t>(piece.size());
  if (t.most > 0 && received + size > t.most) {
    o.stop = sizeError(DownloadError::Reason::tooLong, received + size, t.most);
    return false;
  }
  if (auto failure = append(piece)) {
    if (!failure->empty()) o.stop = DownloadError::writeFailed(*failure);
    return false;
  }
  received += size;
  sample();
  t.checkedAt = std::min(t.checkedAt, received);  // the file was emptied meanwhile
  if (job.check && received - t.checkedAt >= job.checkBytes) {
    t.checkedAt = received;
    if (auto failure = job.check(received)) {
      o.stop = std::move(*failure);
      return false;
    }
  }
  return true;
}

// A file that grew beyond what was expected is no start for a later attempt: it goes.
DownloadResult ResumableDownload::State::stopped(DownloadResult stop) {
  if (stop.error().kind.reason == DownloadError::Reason::tooLong) {
    closeFile();
    ::unlink(job.partFile.c_str());
    log("server kutilganidan koʻp bayt yubordi — .part oʻchirildi");
  }
  return stop;
}

// The server sent from another place than asked: once, the file starts over from its start.
std::optional<DownloadResult> ResumableDownload::State::startOver(Transfer& t) {
  if (t.offset == 0 || t.restarted) return httpStatusError(206);
  log("server boshqa joydan yubordi — noldan boshlanadi");
  if (!emptyFile()) return DownloadError::writeFailed(systemText(errno));
  t.restarted = true;
  t.offset = 0;
  return std::nullopt;
}

// Offline, no host resolves or answers: the attempt waits for the network until its limit.
// Online, a server that cannot be reached or whose name does not resolve is a request that
// failed, not a network still to come. A refusal is an answer whatever the routes say (a local
// mirror on a network without a default route): the request failed.
ResumableDownload::State::Retry ResumableDownload::State::waitToRetry(const HttpResponse& res, Transfer& t) {
  const bool unreachable = res.error == HttpError::resolve || (res.error == HttpError::connect && !res.refused);
  if (!unreachable || job.online()) return Retry::no;
  if (!t.waitingLogged) {
    log("tarmoq yoʻq (" + res.errorText + ") — har " + std::to_string(static_cast<int>(job.retrySeconds)) +
        " soniyada qayta uriniladi");
    t.waitingLogged = true;
    reportWaiting();
  }
  const double left = t.deadline - job.clock->monotonic();
  if (left <= 0) return Retry::no;
  if (!pause(std::min(job.retrySeconds, left))) return Retry::cancelled;
  return t.deadline > job.clock->monotonic() ? Retry::again : Retry::no;
}

std::optional<DownloadResult> ResumableDownload::State::finishFile() {
  closeFile();
  const std::int64_t size = fileSize(job.partFile);
  if (size < job.expectedBytes) return sizeError(DownloadError::Reason::shortFile, size, job.expectedBytes);
  if (cancelled) return std::nullopt;
  return completeFile(size);
}

std::vector<std::string> DownloadJob::bosJoylar() const {
  return bosJoylariniTop(*this, joy("url", url), ixtiyoriy(headers), joy("partFile", partFile),
                         ixtiyoriy(expectedBytes), ixtiyoriy(maxBytes), ixtiyoriy(idleSeconds),
                         ixtiyoriy(totalSeconds), ixtiyoriy(retrySeconds),
                         joy("online", online), ixtiyoriy(progressSeconds), ixtiyoriy(logPrefix),
                         joy("clock", clock), joy("fon", fon), ixtiyoriy(prepare), ixtiyoriy(alreadyDone),
                         ixtiyoriy(complete), ixtiyoriy(check), ixtiyoriy(checkBytes));
}

ResumableDownload::ResumableDownload(DownloadJob job) {
  state_ = std::make_shared<State>(toliq("DownloadJob", std::move(job)));
}

ResumableDownload::~ResumableDownload() { cancel(); }

void ResumableDownload::start() {
  State& s = *state_;
  if (s.started) return;
  s.started = true;
  s.onProgress = std::move(onProgress);
  s.onFinish = std::move(onFinish);
  s.onWaiting = std::move(onWaiting);
  s.job.fon([st = state_] { st->run(); });
}

void ResumableDownload::cancel() {
  State& s = *state_;
  if (s.cancelled.exchange(true)) return;
  s.http.cancel();
  {
    std::lock_guard lock(s.mu);
    s.cv.notify_all();
  }
  s.closeFile();
  s.onProgress = nullptr;
  s.onFinish = nullptr;
  s.onWaiting = nullptr;
  if (s.started && !s.reported) s.log("yuklab olish bekor qilindi (yarim fayl saqlanib qoldi)");
}

bool ResumableDownload::waitEnded(double seconds) const {
  const State& s = *state_;
  if (!s.started) return false;
  std::unique_lock lock(s.mu);
  return s.cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return s.ended; });
}

}  // namespace zarvo
