// ModelDownloader: one attempt at putting the known speech model in place, over ResumableDownload.
//
// start() fetches the model's address into its partial file (resuming what earlier attempts left,
// across launches), proves the finished file by its exact size and SHA-256, and renames it over
// the model file in one step. A model file of the exact size already in place ends the attempt as
// a success at once. Attempts on the same files run one after another: a new attempt waits
// (reporting nothing) until an earlier one's check has ended. Without a configured digest no file
// is ever installed (fail closed): the attempt ends with buzilgan and the partial file stays.
//
// onProgress (received, total, bytes per second; at most every 0.4 s) and onFinish (exactly once:
// no failure = the model is in place), both set before start(), run on the main queue. cancel() reports nothing more and keeps
// the partial file; a running check still installs a good file. Construct, start, cancel and
// destroy on the main thread; destroying cancels. Log lines start with "model: ".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/liveness.h"
#include "model/model_store.h"
#include "net/http_client.h"

namespace zarvo {

class ResumableDownload;

class ModelDownloader final {
 public:
  using Path = std::filesystem::path;

  struct Failure {
    enum class Tur { http, shortFile, write, buzilgan, tarmoq };
    Tur tur = Tur::buzilgan;
    int status = 0;              // http
    std::int64_t bor = 0;        // shortFile: bytes present
    std::int64_t kutilgan = 0;   // shortFile: bytes expected
    std::string sabab;           // write: the system's reason; tarmoq: the transport's text (logged)
    HttpError tarmoq = HttpError::none;

    // The user-facing Uzbek text.
    std::string matn() const;
    bool operator==(const Failure&) const = default;
  };
  // Empty: the model is in place.
  using Natija = std::optional<Failure>;

  // What to fetch and where to put it; joriy() is the published model, its address and Yollar::model().
  struct Manba {
    MalumModel model;
    std::string url;
    Path modelFayl;
    Path partFayl;
    std::function<std::optional<std::string>(const Path&)> sha256 = ModelTanlov::faylSha256;
    static Manba joriy();
  };

  explicit ModelDownloader(Manba manba = Manba::joriy());
  ~ModelDownloader();
  ModelDownloader(const ModelDownloader&) = delete;
  ModelDownloader& operator=(const ModelDownloader&) = delete;

  std::function<void(std::int64_t received, std::int64_t total, double speed)> onProgress;
  std::function<void(const Natija&)> onFinish;
  // The whole file has arrived and its digest check begins (no more progress follows). Main queue;
  // set before start().
  std::function<void()> onTekshirish;

  void start();
  void cancel();
  // For tests: waits until the attempt's worker has ended.
  bool waitEnded(double seconds) const;

 private:
  Manba manba_;
  std::unique_ptr<ResumableDownload> download_;
  // Set by cancel() and the destructor: a check report still queued says nothing then.
  Liveness jim_;
};

}  // namespace zarvo
