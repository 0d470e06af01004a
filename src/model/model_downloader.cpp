/*
 * Runs one attempt at installing the model by describing it as a DownloadJob for
 * ResumableDownload. start() fills the job with two closures that run on the worker: alreadyDone
 * can end the attempt before any request, and complete hands the finished partial file to
 * yakunla(), which checks, syncs and renames it. Results come back on the main thread, where
 * xato() turns download errors into kinds and texts. The worker's closures copy q_ rather than
 * refer to the object, because a check may still be running after the ModelDownloader is gone.
 */
#include "model/model_downloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/hajm_matni.h"
#include "core/bos_joylar.h"
#include "core/main_queue.h"
#include "core/vumra_log.h"
#include "net/download.h"

namespace zarvo {
namespace {

// Flushes a file or folder to disk; a failure only loses durability, so it is not reported.
void syncPath(const std::filesystem::path& p, int flags) {
  int fd = ::open(p.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Proves a complete partial file and renames it over the model file. Runs on the download's
// worker while it holds the partial file, so no other attempt touches either file meanwhile.
DownloadResult yakunla(const ModelDownloader::Qismlari& m, const std::filesystem::path& part, std::int64_t got) {
  auto digest = m.sha256(part);
  // A digest that cannot be computed counts as a mismatch. The partial file has to go, since a
  // full-size one left behind would send the next attempt straight to this check with the same
  // bytes.
  if (!digest || *digest != m.model.sha256) {
    ::unlink(part.c_str());
    VumraLog::write("model: sha256 mos emas — .part oʻchirildi");
    return DownloadError::rejected("sha256 mos emas");
  }
  // Syncing the contents before the rename keeps the model's name off data not yet on disk;
  // syncing the folder afterwards makes the rename itself last.
  syncPath(part, O_RDONLY);
  if (std::rename(part.c_str(), m.modelFayl.c_str()) != 0) return DownloadError::writeFailed(std::strerror(errno));
  syncPath(m.modelFayl.parent_path(), O_RDONLY | O_DIRECTORY);
  VumraLog::write("model: yuklab olindi (" + std::to_string(got) + " bayt) → " + m.modelFayl.string());
  return got;
}

}  // namespace

Error<Downloader::Failure> ModelDownloader::xato(const Error<DownloadError>& sabab) {
  const DownloadError& x = sabab.kind;
  switch (x.reason) {
    case DownloadError::Reason::httpStatus:
      return {Failure::server,
              "Server javob bermadi (kod " + std::to_string(x.status) + "). Internetni tekshirib, qayta urinib koʻring."};
    case DownloadError::Reason::shortFile:
      return {Failure::network, "Fayl toʻliq yuklanmadi (" + std::to_string(x.present) + " / " +
                                    std::to_string(x.expected) + " bayt). Qayta urinib koʻring."};
    case DownloadError::Reason::writeFailed:
      // The system's reason travels in sabab.text, not in the kind.
      return {Failure::files, "Faylga yozib boʻlmadi: " + sabab.text + ". Diskda joy borligini tekshiring."};
    case DownloadError::Reason::network: return {Failure::network, networkErrorText(x.network)};
    case DownloadError::Reason::tooLong:
    case DownloadError::Reason::rejected: break;
  }
  // Both cases have already removed the partial file, so a retry does begin from zero.
  return {Failure::damaged, "Yuklangan fayl buzilgan — qayta urinib koʻring (boshidan yuklanadi)."};
}

std::vector<std::string> ModelDownloader::Qismlari::bosJoylar() const {
  // A size of 0 would mean an unknown length to ResumableDownload, so only a positive one counts
  // as filled.
  return bosJoylariniTop(*this, joy("model", model, [](const MalumModel& m) { return !m.fayl.empty() && m.hajm > 0; }),
                         joy("url", url), joy("modelFayl", modelFayl), joy("partFayl", partFayl), joy("sha256", sha256),
                         joy("fon", fon), joy("online", online), joy("soat", soat));
}

ModelDownloader::ModelDownloader(Qismlari manba) : q_(toliq("ModelDownloader::Qismlari", std::move(manba))) {}

ModelDownloader::~ModelDownloader() = default;

std::optional<Downloader::Matn> ModelDownloader::unavailableReason() const {
  if (!q_.model.sha256.empty()) return std::nullopt;
  return Matn{"Zarvoning bu nusxasi modelni internetdan yuklab ololmaydi.",
              q_.model.fayl + " faylini (" + hajmMatni(q_.model.hajm) + ") " +
                  q_.modelFayl.parent_path().string() + " papkasiga qoʻlda koʻchiring."};
}

void ModelDownloader::start(Events events) {
  if (started_) return;
  started_ = true;
  if (auto sabab = unavailableReason()) {
    VumraLog::write("model: bu yigʻmada sha256 sozlanmagan — yuklab olinmaydi");
    // Posted instead of called, so finished does not run inside start().
    postToMain([finished = std::move(events.finished), matn = sabab->holat, jim = muted_.watch()] {
      if (jim && finished) finished(Error<Failure>{Failure::unavailable, matn});
    });
    return;
  }
  DownloadJob job;
  job.fon = q_.fon;
  job.online = q_.online;
  job.clock = q_.soat;
  job.url = q_.url;
  job.partFile = q_.partFayl;
  job.expectedBytes = q_.model.hajm;
  job.logPrefix = "model: ";
  job.alreadyDone = [m = q_] {
    // Only the exact size is compared here; no digest is computed for a file already in place.
    if (ModelTanlov::faylHajmi(m.modelFayl) != m.model.hajm) return false;
    VumraLog::write("model: fayl allaqachon joyida — " + m.modelFayl.string());
    return true;
  };
  job.complete = [m = q_, finishing = std::move(events.finishing), jim = muted_.watch()](const Path& part, std::int64_t got) {
    if (finishing) {
      postToMain([finishing, jim] {
        if (jim) finishing(true);
      });
    }
    return yakunla(m, part, got);
  };
  download_ = std::make_unique<ResumableDownload>(std::move(job));
  // The handlers have to be set before start(), which moves them into the shared state.
  download_->onProgress = std::move(events.progress);
  download_->onWaiting = std::move(events.waiting);
  download_->onFinish = [finished = std::move(events.finished)](const DownloadResult& r) {
    if (!finished) return;
    finished(r ? Outcome() : Outcome(xato(r.error())));
  };
  download_->start();
}

bool ModelDownloader::cancel() {
  // Silences the reports this class posted itself, which download_->cancel() does not know of.
  muted_.end();
  if (download_) download_->cancel();
  return true;
}

bool ModelDownloader::waitEnded(double seconds) const { return !download_ || download_->waitEnded(seconds); }

}  // namespace zarvo
