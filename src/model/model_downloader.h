// ModelDownloader: one attempt at putting the known speech model in place, over ResumableDownload;
// a Downloader (net/downloader.h) for the download sheet.
//
// start() fetches the model's address into its partial file (resuming what earlier attempts left,
// across launches), proves the finished file by its exact size and SHA-256, and renames it over
// the model file in one step. A model file of the exact size already in place ends the attempt as
// a success at once. Attempts on the same files run one after another: a new attempt waits
// (reporting nothing) until an earlier one's check has ended. Without a configured digest no file
// could ever be installed: unavailableReason() says so and start() asks nothing of the network,
// finishing at once as unavailable with that text.
//
// Events: progress at most every 0.4 s; waiting while the machine is offline (retried every 10 s;
// online, a server that cannot be reached is a failure); finishing(true) when the digest check
// begins (it can still be cancelled); finished with xato() of the failure. cancel() reports
// nothing more and keeps the partial file; a running check still installs a good file. Construct,
// start, cancel and destroy on the main thread; destroying cancels. Log lines start with "model: ".
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/fon_ish.h"
#include "core/liveness.h"
#include "model/model_store.h"
#include "net/download.h"
#include "net/downloader.h"

namespace zarvo {

class ModelDownloader final : public Downloader {
 public:
  using Path = std::filesystem::path;

  // A failed attempt's kind and user-facing Uzbek text: a refused or over-long file is damaged.
  static Error<Failure> xato(const Error<DownloadError>& sabab);

  // What to fetch and where to put it; main fills every member (bosJoylar() names the empty ones).
  // An empty model.sha256 is allowed: it is the build's, and such a build installs nothing.
  struct Qismlari {
    MalumModel model;
    std::string url;
    Path modelFayl;
    Path partFayl;
    std::function<std::optional<std::string>(const Path&)> sha256 = ModelTanlov::faylSha256;
    FonIsh fon;                    // where the attempt runs
    std::function<bool()> online;  // whether the machine has a network
    const Clock* soat = nullptr;

    std::vector<std::string> bosJoylar() const;
  };

  explicit ModelDownloader(Qismlari manba);
  ~ModelDownloader() override;
  ModelDownloader(const ModelDownloader&) = delete;
  ModelDownloader& operator=(const ModelDownloader&) = delete;

  std::optional<Matn> unavailableReason() const override;
  void start(Events events) override;
  bool cancel() override;
  // For tests: waits until the attempt's worker has ended (true at once when none was started).
  bool waitEnded(double seconds) const;

 private:
  Qismlari q_;
  std::unique_ptr<ResumableDownload> download_;
  bool started_ = false;
  // Set by cancel() and the destructor: a check report still queued says nothing then.
  Liveness muted_;
};

}  // namespace zarvo
