// TarjimaModelYuklash: one attempt at installing the translation model, without any window; a
// Downloader (net/downloader.h) for the download sheet.
//
// The archive (a gzip tar with one top folder holding the model files) is fetched into
// "tarjima-model.tar.gz.part" in the support folder over ResumableDownload: a partial file is
// resumed by byte range, a 416 answer to that range means it is already whole, a 200 answer
// restarts it from byte 0, a 206 from the wrong place is asked again from 0. The whole archive is
// moved to "tarjima-model.tar.gz", unpacked in-process into "tarjima-model.yangi" (top folder
// dropped; only files and folders; nothing outside), checked with TarjimaModel::tayyormi and the
// translation engine's own checks of a load (seq2seq::Model::check: sizes agree with the
// configuration) and renamed over the model folder (Qismlari::papka, in the support folder); the
// archive and the former model's folder (Qismlari::eskiPapka) are then removed. An archive that
// fails the checks is removed with the unpacked folder: "Arxiv buzilgan. Qayta yuklab koʻring.".
// A download beyond twice Qismlari::taxminiyBayt stops, its partial file deleted, with the same text.
//
// Every attempt first deletes a "tarjima-model.yangi" left by an interrupted one (whatever its
// depth; when that fails, the attempt ends with "Arxivni ochib boʻlmadi." and the reason is
// logged), and an archive left whole by an interrupted unpacking is unpacked again instead of
// being downloaded anew. The free-space test asks for TarjimaModel::kerakliJoy less what is
// already downloaded, before the network and again after every 4 MiB written; too little ends the
// attempt with "Diskda joy yetarli emas — kamida <n> GB kerak.", the partial file kept.
//
// Attempts on the same files never overlap, in this process: a new one waits until an earlier one
// (its unpacking included) has ended. Events: progress gives the bytes held and the archive's total
// (the estimate until the server names one); waiting while the machine is offline; finishing(false)
// when unpacking begins; finished with the failure's kind and the user's text (damaged: a failed
// check or a download beyond the cap; noSpace; files: the folders could not be cleared, moved or
// opened). cancel() stops a download and keeps the partial file; once unpacking has begun it is
// refused, so the attempt always ends with a report.
//
// Threads: construct, start(), cancel() and destroy on the main thread; the events run on the
// main queue. Log lines start with "tarjima modeli: ".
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
#include "net/downloader.h"

namespace zarvo {

class ResumableDownload;

class TarjimaModelYuklash final : public Downloader {
 public:
  using Path = std::filesystem::path;

  // Every member is needed; main fills them (bosJoylar() names the empty ones).
  struct Qismlari {
    std::string url;
    Path qollab;                                                         // the support folder
    Path papka;                                                          // the installed model, in qollab
    Path eskiPapka;                                                      // the former model, removed after an install
    std::int64_t taxminiyBayt = 0;  // the archive's published size: the total until the server names one; half the cap
    std::int64_t kerakliJoy = 0;                                         // free space for the archive and the model
    std::function<bool(const Path&, std::int64_t)> joyBormi;            // free-space test
    double kutishSoniyasi = 60;
    double jamiSoniya = 14'400;
    const Clock* soat = nullptr;
    FonIsh fon;                                                          // where the attempt runs
    std::function<bool()> tarmoqBormi;                                   // whether the machine has a network

    std::vector<std::string> bosJoylar() const;
  };

  static constexpr const char* yol = "/dl/tarjima/v2/nllb-200-3.3B-int8.tar.gz";
  static constexpr const char* kPartNomi = "tarjima-model.tar.gz.part";
  static constexpr const char* kArxivNomi = "tarjima-model.tar.gz";
  static constexpr const char* kYangiNomi = "tarjima-model.yangi";

  explicit TarjimaModelYuklash(Qismlari sozlama);
  // Cancels a download; an unpacking goes on to its end unreported.
  ~TarjimaModelYuklash() override;
  TarjimaModelYuklash(const TarjimaModelYuklash&) = delete;
  TarjimaModelYuklash& operator=(const TarjimaModelYuklash&) = delete;

  void start(Events events) override;
  bool cancel() override;
  bool ochilyapti() const;
  // For tests: waits until the attempt's worker has ended.
  bool tugashiniKut(double seconds) const;

  struct Holat;

 private:
  Qismlari q_;
  std::shared_ptr<Holat> holat_;
  std::unique_ptr<ResumableDownload> yuklash_;
};

}  // namespace zarvo
