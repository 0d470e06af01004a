// Downloader: one attempt at putting a model in place, as the download sheet (ui/) drives it. The
// speech-model and translation-model downloads implement it; each speaks the user's language in
// its texts.
//
// start() begins the attempt, once. Its events arrive on the main queue, in this order: waiting
// (the machine is offline; the attempt asks again by itself once it is back), progress as bytes arrive,
// finishing (the whole file is here and is being checked or unpacked), and finished exactly once
// unless cancelled, with the model in place or the failure's kind and the user's text for it.
// waiting and progress may alternate; finishing and finished may come without the others. cancel()
// stops the attempt, keeps what was downloaded for the next one, and silences every later event (so
// no failure is a cancel); it returns false, changing nothing, when the attempt is past the point where
// it can stop (finishing said so). unavailableReason() says, before any start, why this build can
// never install the model; the attempt then refuses to start.
//
// Main thread only; destroying cancels.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/result.h"

namespace zarvo {

class Downloader {
 public:
  // A state's two lines: the status line and the explanatory note (empty: keep the note shown).
  struct Matn {
    std::string holat;
    std::string izoh;
  };

  // Why an attempt ended without the model in place.
  enum class Failure {
    unavailable,  // this build can never install the model (unavailableReason)
    network,      // the transfer failed or ended short; what arrived is kept
    server,       // the server answered with an error status
    damaged,      // what arrived is not the model and was deleted: the next attempt starts over
    noSpace,      // too little free space for the download or the model
    files,        // a file or folder could not be written, moved or removed
  };
  using Outcome = Result<void, Failure>;

  struct Events {
    std::function<void()> waiting;
    std::function<void(std::int64_t received, std::int64_t total, double bytesPerSecond)> progress;
    std::function<void(bool stoppable)> finishing;
    std::function<void(const Outcome&)> finished;
  };

  virtual ~Downloader() = default;

  virtual std::optional<Matn> unavailableReason() const { return std::nullopt; }
  virtual void start(Events events) = 0;
  virtual bool cancel() = 0;
};

}  // namespace zarvo
