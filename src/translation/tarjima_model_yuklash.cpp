#include "translation/tarjima_model_yuklash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "archive/tar_arxiv.h"
#include "core/bos_joylar.h"
#include "core/main_queue.h"
#include "core/remove_tree.h"
#include "core/vumra_log.h"
#include "net/download.h"
#include "seq2seq/model.h"
#include "translation/tarjima_model.h"

namespace zarvo {

struct TarjimaModelYuklash::Holat {
  explicit Holat(Qismlari s) : sozlama(std::move(s)) {}

  const Qismlari sozlama;
  std::function<void(bool)> onOchish;  // main thread only

  mutable std::mutex mu;
  bool bekor = false;
  bool ochish = false;
  // The kind of the refusal the attempt's own steps (prepare, check, complete) last gave; the
  // download carries only its text.
  Downloader::Failure rad = Downloader::Failure::files;

  Path fayl(const char* nom) const { return sozlama.qollab / nom; }
};

namespace {

using Holat = TarjimaModelYuklash::Holat;
using Failure = Downloader::Failure;
using Path = std::filesystem::path;

void log(const std::string& matn) { VumraLog::write("tarjima modeli: " + matn); }

std::int64_t hajmi(const Path& p) {
  std::error_code ec;
  const auto h = std::filesystem::file_size(p, ec);
  return ec ? 0 : static_cast<std::int64_t>(h);
}

// Ends the attempt with one of its own refusals: the download carries the text, the kind waits in h.
Error<DownloadError> rad(Holat& h, Failure tur, std::string matn) {
  {
    std::lock_guard l(h.mu);
    h.rad = tur;
  }
  return DownloadError::rejected(std::move(matn));
}

// A folder removal that failed has logged its reason already; a rename gives its system error here.
Error<DownloadError> ochibBolmadi(Holat& h, const std::error_code& sabab = {}) {
  log(sabab ? "ochib boʻlmadi: " + sabab.message() : "ochib boʻlmadi");
  return rad(h, Failure::files, "Arxivni ochib boʻlmadi.");
}

const char* const arxivBuzilgan = "Arxiv buzilgan. Qayta yuklab koʻring.";

// Removes a folder the unpacking made or will replace; a failure is logged with its reason.
bool ochir(const Path& papka) {
  const WriteResult ochirildi = removeTree(papka);
  if (!ochirildi) log("oʻchirilmadi: " + ochirildi.error().text);
  return ochirildi.ok();
}

// Whether the unpacked folder can be the model, else why not: every file present (missing), and the
// engine's own checks of its load (model.bin's records against its size, shapes against the
// configuration).
seq2seq::LoadResult<void> yaroqlilik(const Path& papka) {
  if (!TarjimaModel::tayyormi(papka)) return Error<seq2seq::LoadError>{seq2seq::LoadError::missing, "model fayllari toʻliq emas"};
  return seq2seq::Model::check(papka.string());
}

// Unpacks the whole archive (moving the finished partial file to it first, when given) and puts
// the model in place. Runs on the download's worker, under its lock on the partial file.
DownloadResult ochish(const std::shared_ptr<Holat>& h, const std::optional<Path>& part) {
  {
    std::lock_guard l(h->mu);
    if (h->bekor) return DownloadError::rejected("bekor");
    h->ochish = true;
  }
  postToMain([h] {
    if (h->onOchish) h->onOchish(false);
  });
  std::error_code ec;
  const Path arxiv = h->fayl(TarjimaModelYuklash::kArxivNomi);
  const Path yangi = h->fayl(TarjimaModelYuklash::kYangiNomi);
  const Path& papka = h->sozlama.papka;
  if (part) {
    std::filesystem::remove(arxiv, ec);
    std::filesystem::rename(*part, arxiv, ec);
    if (ec) return ochibBolmadi(*h, ec);
  }
  if (!ochir(yangi)) return ochibBolmadi(*h);
  if (!std::filesystem::create_directory(yangi, ec) || !std::filesystem::remove(yangi, ec)) return ochibBolmadi(*h, ec);

  const ArxivNatijasi ochildi = tarGzOch(arxiv, yangi, {}, 4ull << 30, TarTartibi{1, false});
  const seq2seq::LoadResult<void> yaroqli =
      ochildi ? yaroqlilik(yangi) : Error<seq2seq::LoadError>{seq2seq::LoadError::format, ochildi.error().text};
  if (!yaroqli) {
    ochir(yangi);
    std::filesystem::remove(arxiv, ec);
    log("arxiv buzilgan (" + yaroqli.error().text + ")");
    return rad(*h, Failure::damaged, arxivBuzilgan);
  }
  if (!ochir(papka)) return ochibBolmadi(*h);
  std::filesystem::rename(yangi, papka, ec);
  if (ec) return ochibBolmadi(*h, ec);
  std::filesystem::remove(arxiv, ec);
  std::filesystem::remove(h->fayl(TarjimaModelYuklash::kPartNomi), ec);
  if (std::filesystem::exists(std::filesystem::symlink_status(h->sozlama.eskiPapka, ec)) && ochir(h->sozlama.eskiPapka))
    log("eski 1.3B papkasi oʻchirildi");
  log("tayyor");
  return 0;
}

// Whether the disk still has room for the rest of the archive and for the model, when held bytes
// of the archive are on it; the error when it has not.
std::optional<Error<DownloadError>> joyTekshir(Holat& h, std::int64_t held) {
  const auto& s = h.sozlama;
  if (s.joyBormi(s.qollab, s.kerakliJoy - held)) return std::nullopt;
  const std::int64_t gb = (s.kerakliJoy + 999'999'999) / 1'000'000'000;
  return rad(h, Failure::noSpace, "Diskda joy yetarli emas — kamida " + std::to_string(gb) + " GB kerak.");
}

// Before the network: clears what an interrupted attempt left, tests the free space, and takes a
// whole archive left behind straight to unpacking.
std::optional<DownloadResult> tayyorla(const std::shared_ptr<Holat>& h) {
  const auto& s = h->sozlama;
  std::error_code ec;
  std::filesystem::create_directories(s.qollab, ec);
  if (!ochir(h->fayl(TarjimaModelYuklash::kYangiNomi))) return ochibBolmadi(*h);
  const Path arxiv = h->fayl(TarjimaModelYuklash::kArxivNomi);
  const Path part = h->fayl(TarjimaModelYuklash::kPartNomi);
  const bool arxivBor = std::filesystem::is_regular_file(std::filesystem::symlink_status(arxiv, ec));
  const std::int64_t ofset = hajmi(arxivBor ? arxiv : part);
  if (auto x = joyTekshir(*h, ofset)) return *x;
  if (arxivBor) {
    log("oldingi urinishdan toʻliq arxiv qolgan — qayta ochiladi");
    return ochish(h, std::nullopt);
  }
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    log(part.filename().string() + " ochilmadi: " + std::strerror(errno));
    return rad(*h, Failure::files, "Faylni ochib boʻlmadi. Diskda joy borligini tekshiring.");
  }
  ::close(fd);
  return std::nullopt;
}

// The attempt's end as the sheet shows it: the kind, and the user's text.
Downloader::Outcome natija(const Holat& h, const DownloadResult& r) {
  if (r) return {};
  const DownloadError& x = r.error().kind;
  switch (x.reason) {
    case DownloadError::Reason::httpStatus:
      return Error<Failure>{Failure::server, "Server javob bermadi (kod " + std::to_string(x.status) + ")."};
    case DownloadError::Reason::writeFailed: return Error<Failure>{Failure::files, "Faylga yozib boʻlmadi."};
    case DownloadError::Reason::network: return Error<Failure>{Failure::network, networkErrorText(x.network)};
    case DownloadError::Reason::rejected: {
      std::lock_guard l(h.mu);
      return Error<Failure>{h.rad, r.error().text};
    }
    case DownloadError::Reason::tooLong: return Error<Failure>{Failure::damaged, arxivBuzilgan};
    case DownloadError::Reason::shortFile: break;
  }
  return Error<Failure>{Failure::network, networkErrorText(HttpError::transfer)};
}

}  // namespace

std::vector<std::string> TarjimaModelYuklash::Qismlari::bosJoylar() const {
  return bosJoylariniTop(*this, joy("url", url), joy("qollab", qollab), joy("papka", papka), joy("eskiPapka", eskiPapka),
                         joy("taxminiyBayt", taxminiyBayt), joy("kerakliJoy", kerakliJoy), joy("joyBormi", joyBormi),
                         ixtiyoriy(kutishSoniyasi), ixtiyoriy(jamiSoniya), joy("soat", soat), joy("fon", fon),
                         joy("tarmoqBormi", tarmoqBormi));
}

TarjimaModelYuklash::TarjimaModelYuklash(Qismlari sozlama) : q_(toliq("TarjimaModelYuklash::Qismlari", std::move(sozlama))) {}

TarjimaModelYuklash::~TarjimaModelYuklash() {
  if (holat_) holat_->onOchish = nullptr;
}

void TarjimaModelYuklash::start(Events events) {
  if (yuklash_) return;
  holat_ = std::make_shared<Holat>(q_);
  holat_->onOchish = std::move(events.finishing);

  DownloadJob job;
  job.fon = q_.fon;
  job.url = q_.url;
  job.partFile = q_.qollab / kPartNomi;
  job.maxBytes = 2 * q_.taxminiyBayt;
  job.idleSeconds = q_.kutishSoniyasi;
  job.totalSeconds = q_.jamiSoniya;
  job.clock = q_.soat;
  job.online = q_.tarmoqBormi;
  job.logPrefix = "tarjima modeli: ";
  job.prepare = [h = holat_] { return tayyorla(h); };
  job.complete = [h = holat_](const Path& part, std::int64_t) { return ochish(h, part); };
  // The disk may fill while the archive comes (another program, a server sending more than it
  // announced): the test goes on as the file grows.
  job.check = [h = holat_](std::int64_t olingan) {
    auto x = joyTekshir(*h, olingan);
    if (x) log("diskda joy qolmadi — yuklash toʻxtatildi, .part saqlandi");
    return x;
  };

  yuklash_ = std::make_unique<ResumableDownload>(std::move(job));
  yuklash_->onProgress = [taxminiy = q_.taxminiyBayt, jarayon = std::move(events.progress)](
                              std::int64_t olingan, std::int64_t jami, double tezlik) {
    if (jarayon) jarayon(olingan, jami > 0 ? jami : taxminiy, tezlik);
  };
  yuklash_->onWaiting = std::move(events.waiting);
  yuklash_->onFinish = [h = holat_, tugadi = std::move(events.finished)](const DownloadResult& r) {
    if (tugadi) tugadi(natija(*h, r));
  };
  yuklash_->start();
}

bool TarjimaModelYuklash::cancel() {
  if (!holat_) return true;
  {
    std::lock_guard l(holat_->mu);
    if (holat_->ochish) return false;
    holat_->bekor = true;
  }
  yuklash_->cancel();
  return true;
}

bool TarjimaModelYuklash::ochilyapti() const {
  if (!holat_) return false;
  std::lock_guard l(holat_->mu);
  return holat_->ochish;
}

bool TarjimaModelYuklash::tugashiniKut(double seconds) const { return yuklash_ && yuklash_->waitEnded(seconds); }

}  // namespace zarvo
