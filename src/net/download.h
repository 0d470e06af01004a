// ResumableDownload: one attempt at fetching one address into a partial file that outlives the
// attempt, so that the next attempt (in this run or the next) resumes it by byte range.
//
// Usage, on the main thread:
//   DownloadJob job;
//   job.url = "https://host/file.bin";
//   job.partFile = folder / "file.bin.part";
//   job.expectedBytes = 123456;                       // the exact size, when known
//   job.complete = [](const std::filesystem::path& part, std::int64_t size) {
//     /* prove the file (digest, signature), rename it into place */
//     return size;                                   // or DownloadError::rejected("why")
//   };
//   auto d = std::make_unique<ResumableDownload>(std::move(job));
//   d->onProgress = [](std::int64_t received, std::int64_t total, double bytesPerSecond) { ... };
//   d->onFinish = [](const DownloadResult& r) { ... };  // exactly once, unless cancelled
//   d->onWaiting = [] { ... };                          // offline: waiting for the network
//   d->start();
//   ...  d->cancel();  or simply drop d: it cancels
//
// An attempt, on a worker the job's FonIsh gives it:
// 1. Waits until every earlier attempt on the same partial file (in this process) has ended, so two
//    attempts never write, check or move the same files at once. Nothing is reported meanwhile.
// 2. prepare(), when set and it gives a result, ends the attempt with that result without the
//    network. alreadyDone(), when set and true, ends it as done without the network.
// 3. Creates the partial file's folder. A partial file of exactly expectedBytes goes to complete()
//    without the network. One of 1 ≤ size < expectedBytes is resumed with "Range: bytes=<size>-".
//    Any other (or one beyond maxBytes) is deleted and the download starts at byte 0.
// 4. A 200 answer to a range request empties the file and goes on in the same transfer. A 206 answer
//    whose Content-Range does not start at the offset empties the file and asks again from byte 0
//    (once). A 416 answer to a range request while expectedBytes is 0 (the size is not known)
//    means the partial file is already whole: it goes to complete(). Any other status than 200 or
//    206 ends with httpStatus. As soon as the file would hold more than expectedBytes (or, while
//    the size is not known, more than maxBytes) the transfer stops and the partial file is
//    deleted: tooLong.
//    While online() says the machine has no network, a host that cannot be resolved or reached is
//    tried again every retrySeconds (onWaiting tells the first time); online() is asked after each
//    failure, so a returning network ends the wait. Online, such a failure (an unreachable host, an
//    unknown name) ends the attempt as network at once. A refused connection (the host answered)
//    ends it as network at once whatever online() says, without asking it. idleSeconds bounds
//    connecting and any silence of the server; totalSeconds bounds the whole attempt, retries included.
// 5. A transfer that ended short of expectedBytes gives shortFile; otherwise complete(part, size)
//    decides (without complete: done, and the file stays where it is).
// Write failures give writeFailed; transport failures give network. The partial file keeps what
// was written in every case but tooLong (and whatever complete() does).
//
// Threads: construct, start(), cancel() and destroy on the main thread. onProgress (at most once
// per progressSeconds, the speed counting only bytes of this attempt), onWaiting and onFinish run on
// the main queue. prepare, alreadyDone, complete and online run on the worker. After cancel() nothing is
// reported, no byte is written and the worker ends as soon as its request or its pause notices; a
// complete() already running is not stopped, it is only not reported. The worker holds only the
// attempt's own state, so it may outlive the object; whoever owns the FonIsh joins it.
// Log lines go to VumraLog, each starting with logPrefix.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/fon_ish.h"
#include "core/result.h"
#include "net/http_client.h"

namespace zarvo {

// The first byte's position in a Content-Range value "bytes <first>-<last>/<size>" ("bytes" in any
// case); none for anything else.
std::optional<std::int64_t> contentRangeStart(std::string_view value);
// The number a Content-Length value starts with after leading blanks; none when there is none.
std::optional<std::int64_t> contentLength(std::string_view value);

// Why an attempt failed, with the numbers its owner words its own text with.
struct DownloadError {
  enum class Reason { httpStatus, shortFile, tooLong, writeFailed, network, rejected };
  Reason reason = Reason::rejected;
  int status = 0;                       // httpStatus
  std::int64_t present = 0;             // shortFile: bytes present; tooLong: bytes the file would hold
  std::int64_t expected = 0;            // shortFile; tooLong: the size or cap passed
  HttpError network = HttpError::none;  // network

  bool operator==(const DownloadError&) const = default;

  static Error<DownloadError> rejected(std::string why);
  static Error<DownloadError> writeFailed(std::string why);
};

// An attempt's end: the file's size, or the error with its text: "HTTP <status>"; "<present> /
// <expected> bayt" for shortFile and tooLong; the system's words for writeFailed; the transport's
// for network; why for rejected.
using DownloadResult = Result<std::int64_t, DownloadError>;

// The user-facing Uzbek text of a transport failure.
std::string networkErrorText(HttpError xato);

struct DownloadJob {
  using Path = std::filesystem::path;

  std::string url;
  std::vector<HttpHeader> headers;
  Path partFile;
  std::int64_t expectedBytes = 0;  // 0: unknown, no size checks but maxBytes
  std::int64_t maxBytes = 0;       // when expectedBytes is 0: the most the file may hold (0: no cap)
  double idleSeconds = 60;
  double totalSeconds = 14'400;
  double retrySeconds = 10;
  std::function<bool()> online;  // required: whether the machine has a network (its routes)
  double progressSeconds = 0.4;
  std::string logPrefix = "yuklash: ";
  const Clock* clock = nullptr;  // required
  FonIsh fon;                    // required: where the attempt runs

  std::function<std::optional<DownloadResult>()> prepare;
  std::function<bool()> alreadyDone;
  std::function<DownloadResult(const Path& part, std::int64_t size)> complete;
  // Asked on the worker each time another checkBytes have been written, with the bytes the file
  // holds: an error ends the transfer with it, the partial file keeping what was written (a test
  // of free space that goes on while a long download fills the disk).
  std::function<std::optional<Error<DownloadError>>(std::int64_t held)> check;
  std::int64_t checkBytes = 4 << 20;

  // The names of the required members left empty (url, partFile, online, clock, fon).
  std::vector<std::string> bosJoylar() const;
};

class ResumableDownload {
 public:
  using Progress = std::function<void(std::int64_t received, std::int64_t total, double bytesPerSecond)>;
  using Finish = std::function<void(const DownloadResult&)>;

  // Throws std::invalid_argument naming the empty members of job.
  explicit ResumableDownload(DownloadJob job);
  // Cancels; the worker ends on its own without being waited for.
  ~ResumableDownload();
  ResumableDownload(const ResumableDownload&) = delete;
  ResumableDownload& operator=(const ResumableDownload&) = delete;

  // Set before start(); later changes are not seen.
  Progress onProgress;
  Finish onFinish;
  std::function<void()> onWaiting;

  // Begins the attempt; once.
  void start();
  // Ends the attempt silently and logs that the partial file was kept. Idempotent.
  void cancel();
  // Waits until the worker has ended (for callers that must know the files are left alone).
  // False when the time passed first or start() was never called.
  bool waitEnded(double seconds) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace zarvo
