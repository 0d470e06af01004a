/*
 * Runs one update cycle at a time: it fetches the feed, offers an item, downloads, verifies and
 * unpacks the archive, then swaps the version in at once or as the application exits. Each stage
 * hands the driver a callback, and the user's answer leads to the next stage. tsikl_ numbers the
 * cycles; a callback remembers its number and does nothing once that has passed. Network work runs
 * elsewhere and comes back through postToMain(), and a cycle closes in tugat().
 */
#include "update/linux_updater.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/bos_joylar.h"
#include "core/main_queue.h"
#include "core/unique_fd.h"
#include "core/vumra_log.h"
#include "update/imzo.h"
#include "update/yangilanish_lentasi.h"
#include "update/yangilanish_siyosati.h"

namespace zarvo {

namespace {

// 4u << 20 is 4,194,304 bytes (4 MiB), the largest feed body accepted.
constexpr std::size_t kFeedChegarasi = 4u << 20;
constexpr double kFeedMuddati = 30;

UpdateError xatoYarat(int kod, std::string tavsif) { return UpdateError{UpdateErrors::domen, kod, std::move(tavsif)}; }

// The whole file behind fd when it holds exactly `hajm` bytes.
std::optional<std::string> hammasiniOqi(int fd, std::int64_t hajm) {
  std::string baytlar(static_cast<std::size_t>(hajm), '\0');
  std::size_t olingan = 0;
  while (olingan < baytlar.size()) {
    // read() may return fewer bytes than asked, so the loop goes on from olingan. A signal just
    // repeats the call, while 0 means that the file ended early.
    ssize_t n = ::read(fd, baytlar.data() + olingan, baytlar.size() - olingan);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    olingan += static_cast<std::size_t>(n);
  }
  char ortiqcha;
  // One more read must meet the end of the file: with hajm = 10, an 11-byte file yields a byte
  // here and is refused.
  if (::read(fd, &ortiqcha, 1) != 0) return std::nullopt;
  return baytlar;
}

}  // namespace

std::vector<std::string> LinuxUpdater::Qismlari::bosJoylar() const {
  return bosJoylariniTop(*this, ixtiyoriy(feedManzili), ixtiyoriy(ochiqKalit), joy("joriyVersiya", joriyVersiya),
                         joy("arxitektura", arxitektura), ixtiyoriy(joylashuv), ixtiyoriy(serverlar),
                         joy("chiqish", chiqish), joy("chiqishdaBajar", chiqishdaBajar), joy("qaytaOch", qaytaOch),
                         joy("fon", fon), joy("soat", soat), joy("tarmoqBormi", tarmoqBormi));
}

LinuxUpdater::LinuxUpdater(Qismlari sozlama, UpdateUserDriver& haydovchi, UpdaterDelegate& delegat)
    : q_(toliq("LinuxUpdater::Qismlari", std::move(sozlama))), haydovchi_(haydovchi), delegat_(delegat), navbat_("com.rurizide.dictation.yangilash") {}

LinuxUpdater::~LinuxUpdater() {
  // Tells a feed request still running on navbat_ to give up; its result would be dropped by the
  // tirik check in any case.
  if (feedBekor_) feedBekor_->cancel();
}

// Checks the set-up and registers the exit hook, but begins no check. Later stages dereference
// q_.joylashuv without testing it, so tekshir() relies on this having succeeded.
Result<void, Updater::StartError> LinuxUpdater::start() {
  if (!q_.joylashuv) return Error<StartError>{StartError::notInstalled, "bu nusxa ~/.local/lib/zarvo ichida oʻrnatilmagan"};
  if (q_.ochiqKalit.size() != Imzo::kKalitUzunligi || q_.feedManzili.empty()) {
    return Error<StartError>{StartError::misconfigured, "feed yoki kalit notoʻgʻri"};
  }
  q_.chiqishdaBajar([tirik = tirik_.watch(), this] {
    if (tirik) ilovaYopilmoqda();
  });
  return {};
}

// Ties an action to the cycle open now. A cancel made in cycle 5 does nothing once tugat() has
// moved the number to 6. tirik is tested first because the other two conditions read members of
// this object.
std::function<void()> LinuxUpdater::shuTsikl(std::function<void(LinuxUpdater&)> ish) {
  return [tirik = tirik_.watch(), this, tsikl = tsikl_, ish = std::move(ish)] {
    if (tirik && ochiq_ && tsikl_ == tsikl) ish(*this);
  };
}

void LinuxUpdater::tekshir(bool foydalanuvchi) {
  // A check asked for while a cycle is open is dropped, not queued.
  if (ochiq_) return;
  ochiq_ = true;
  jarayonda_ = true;
  foydalanuvchi_ = foydalanuvchi;
  ++tsikl_;
  // The driver may call the cancel action before showUserInitiatedCheck() returns. That runs
  // tugat(), which raises tsikl_, so the local copy shows that no request should be sent.
  int tsikl = tsikl_;
  if (foydalanuvchi) haydovchi_.showUserInitiatedCheck(shuTsikl([](LinuxUpdater& u) { u.bekorQil(); }));
  if (tsikl_ != tsikl) return;  // cancelled at once

  HttpRequest sorov;
  sorov.url = delegat_.feedURLString().value_or(q_.feedManzili);
  sorov.headers.push_back({"Cache-Control", "no-cache"});
  sorov.timeoutSeconds = kFeedMuddati;
  sorov.maxBodyBytes = kFeedChegarasi;
  // Shared with the queued job, which holds its own reference, so tugat() can drop the member
  // while the request is still running.
  feedBekor_ = std::make_shared<HttpCancel>();
  navbat_.async([this, sorov = std::move(sorov), bekor = feedBekor_, tirik = tirik_.watch(),
                 tsikl = tsikl_] {
    HttpResponse javob = httpPerform(sorov, {}, bekor.get());
    // The cycle is checked when the answer arrives on the main thread, not when it is posted, so a
    // cancel in between still counts.
    postToMain([this, tirik, tsikl, javob = std::move(javob)] {
      if (tirik && ochiq_ && tsikl_ == tsikl) feedKeldi(javob);
    });
  });
}

void LinuxUpdater::feedKeldi(const HttpResponse& javob) {
  feedBekor_.reset();
  // Only a plain 200 is accepted; a 304 or another success status has no feed body to rely on and
  // ends as an error.
  if (!javob.ok() || javob.status != 200) {
    std::string sabab = !javob.ok() ? (javob.error == HttpError::tooLarge ? "feed juda katta" : javob.errorText)
                                    : "HTTP " + std::to_string(javob.status);
    xatoBilanTugat(UpdateErrors::feedXatosi, "feed olinmadi: " + sabab);
    return;
  }
  std::optional<std::vector<UpdateItem>> elementlar = YangilanishLentasi::oqi(javob.body, q_.arxitektura);
  if (!elementlar) {
    xatoBilanTugat(UpdateErrors::feedXatosi, "feed oʻqilmadi");
    return;
  }
  delegat_.didFinishLoadingFeed();
  std::optional<UpdateItem> item = YangilanishLentasi::engYangisi(*elementlar, q_.joriyVersiya);
  // Nothing runs while the user decides, but ochiq_ stays true, so another check cannot start
  // under the question.
  jarayonda_ = false;
  if (!item) {
    UpdateError xato = xatoYarat(UpdateErrors::topilmadi, "yangilanish yoʻq");
    haydovchi_.showUpdateNotFound(xato, shuTsikl([xato](LinuxUpdater& u) { u.tugat(xato); }));
    return;
  }
  auto javobBer = [tirik = tirik_.watch(), this, tsikl = tsikl_, item = *item](UpdateChoice tanlov) {
    if (tirik && ochiq_ && tsikl_ == tsikl) javobBerildi(item, tanlov);
  };
  haydovchi_.showUpdateFound(*item, foydalanuvchi_, javobBer);
}

void LinuxUpdater::javobBerildi(const UpdateItem& item, UpdateChoice tanlov) {
  // Any answer but install closes the cycle without an error, and so does an item that only
  // informs, whatever the answer.
  if (tanlov != UpdateChoice::install || item.faqatMalumot) {
    tugat(std::nullopt);
    return;
  }
  // An update staged in an earlier cycle is offered for installation straight away instead of
  // being downloaded again.
  if (tayyor_ && tayyor_->versiya == item.versiya) {
    tayyor(item);
    return;
  }
  yukla(item);
}

void LinuxUpdater::yukla(const UpdateItem& item) {
  if (!YangilanishSiyosati::urlRuxsatmi(item.arxivManzili, YangilanishSiyosati::URLTuri::fayl, q_.serverlar)) {
    xatoBilanTugat(UpdateErrors::yuklashXatosi, "arxiv manzili ruxsat etilmagan");
    return;
  }
  jarayonda_ = true;
  int tsikl = tsikl_;
  haydovchi_.showDownloadInitiated(shuTsikl([](LinuxUpdater& u) { u.bekorQil(); }));
  if (tsikl_ != tsikl) return;  // cancelled at once
  haydovchi_.showDownloadDidReceiveExpectedContentLength(static_cast<std::uint64_t>(item.hajm));

  const OrnatishJoylashuvi joylashuv = *q_.joylashuv;
  // A DownloadError has no room for the updater's own code, so the completion step leaves it here
  // for onFinish to read.
  auto kod = std::make_shared<int>(UpdateErrors::yuklashXatosi);
  DownloadJob ish;
  ish.url = item.arxivManzili;
  ish.partFile = joylashuv.partFile(item.versiya);
  ish.expectedBytes = item.hajm;
  ish.logPrefix = "yangilanish: ";
  ish.fon = q_.fon;
  ish.clock = q_.soat;
  ish.online = q_.tarmoqBormi;
  // Carries driver calls from the download's steps to the main thread and drops those that arrive
  // after the cycle has ended.
  auto korsat = [tirik = tirik_.watch(), this, tsikl = tsikl_](std::function<void(UpdateUserDriver&)> f) {
    postToMain([tirik, this, tsikl, f = std::move(f)] {
      if (tirik && ochiq_ && tsikl_ == tsikl) f(haydovchi_);
    });
  };
  ish.prepare = [joylashuv, versiya = item.versiya]() -> std::optional<DownloadResult> {
    // Failing to clear old leftovers is only logged and does not stop the download.
    if (const OrnatishJoylashuvi::Natija supurildi = joylashuv.qoldiqlarniTozala(versiya); !supurildi)
      VumraLog::write("yangilanish: eski qoldiq oʻchirilmadi — " + supurildi.error().text);
    return std::nullopt;
  };
  ish.complete = [item, kalit = q_.ochiqKalit, joylashuv, kod, korsat](const DownloadJob::Path& qism,
                                                                      std::int64_t) -> DownloadResult {
    std::error_code ec;
    // One descriptor for the check and the unpacking: the bytes unpacked are the bytes verified,
    // whatever happens to the file's name meanwhile.
    UniqueFd arxiv(::open(qism.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    std::optional<std::string> baytlar = arxiv.get() >= 0 ? hammasiniOqi(arxiv.get(), item.hajm) : std::nullopt;
    // The signature covers the whole archive, so all of it is held in memory for this check. A
    // file that could not be opened, or whose size is not exactly item.hajm, fails here too.
    if (!baytlar || !Imzo::ed25519Tekshir(kalit, *baytlar, item.imzo)) {
      // The part file must go: a later attempt would otherwise resume from the rejected bytes.
      std::filesystem::remove(qism, ec);
      *kod = UpdateErrors::imzoXatosi;
      return DownloadError::rejected("arxiv imzosi notoʻgʻri");
    }
    // Frees the archive's copy before unpacking, which reads from the descriptor.
    baytlar.reset();
    korsat([](UpdateUserDriver& h) { h.showExtractionStarted(); });
    const OrnatishJoylashuvi::Natija sahnalandi = joylashuv.sahnala(arxiv.get(), item.versiya, [korsat](double ulush) {
      korsat([ulush](UpdateUserDriver& h) { h.showExtractionProgress(ulush); });
    });
    // Removed whether or not unpacking worked, so an attempt after a failure downloads the archive
    // afresh.
    std::filesystem::remove(qism, ec);
    if (!sahnalandi) {
      *kod = UpdateErrors::ochishXatosi;
      return DownloadError::rejected(sahnalandi.error().text);
    }
    return item.hajm;
  };
  yuklash_ = std::make_unique<ResumableDownload>(std::move(ish));
  olingan_ = 0;
  yuklash_->onProgress = [this](std::int64_t keldi, std::int64_t, double) { olinganiniAyt(keldi); };
  yuklash_->onFinish = [tirik = tirik_.watch(), this, tsikl = tsikl_, item, kod](const DownloadResult& r) {
    if (tirik && ochiq_ && tsikl_ == tsikl) yuklandi(item, r, *kod);
  };
  yuklash_->start();
}

void LinuxUpdater::yuklandi(const UpdateItem& item, const DownloadResult& natija, int kod) {
  if (natija) {
    olinganiniAyt(item.hajm);  // progress reports are spaced out; the last bytes may not have been told
    tayyor(item);
    return;
  }
  const DownloadError::Reason tur = natija.error().kind.reason;
  std::string tavsif = natija.error().text;
  if (tur == DownloadError::Reason::shortFile) tavsif = "arxiv toʻliq kelmadi";
  if (tur == DownloadError::Reason::tooLong) tavsif = "arxiv kutilganidan katta";
  // Only a rejection comes from the completion step with its own code, such as imzoXatosi; other
  // reasons are reported as download errors.
  if (tur != DownloadError::Reason::rejected) kod = UpdateErrors::yuklashXatosi;
  xatoBilanTugat(kod, tavsif);
}

void LinuxUpdater::olinganiniAyt(std::int64_t keldi) {
  // Turns running totals into the steps the driver expects: totals of 100 and then 250 are told as
  // 100 and 150. A total that has not grown sends nothing.
  if (keldi > olingan_) haydovchi_.showDownloadDidReceiveDataOfLength(static_cast<std::uint64_t>(keldi - olingan_));
  olingan_ = keldi;
}

void LinuxUpdater::tayyor(const UpdateItem& item) {
  jarayonda_ = false;
  // Set before the question is asked and kept after the cycle ends, so an exit with the question
  // open still installs the update, and a later check finds it staged.
  tayyor_ = item;
  auto javobBer = [tirik = tirik_.watch(), this, tsikl = tsikl_, item](UpdateChoice tanlov) {
    if (!tirik || !ochiq_ || tsikl_ != tsikl) return;
    if (tanlov == UpdateChoice::install) {
      ornatVaQaytaOch(item);
      return;
    }
    // This callback outlives the cycle, which tugat() closes just below, so it checks that the
    // same item is still staged instead of the cycle number.
    delegat_.willInstallUpdateOnQuit(item, [tirik, this, item] {
      if (tirik && tayyor_ == item) ornatVaQaytaOch(item);
    });
    tugat(std::nullopt);
  };
  haydovchi_.showReadyToInstallAndRelaunch(javobBer);
}

void LinuxUpdater::ornatVaQaytaOch(const UpdateItem& item) {
  if (!ochiq_) {
    // The install-now callback runs after its own cycle has ended. It gets a cycle of its own so
    // that a failure ends like any other: the driver leaves "installing", the delegate hears of it
    // and retries on its schedule, and the update stays staged.
    ochiq_ = true;
    ++tsikl_;
  }
  haydovchi_.showInstallingUpdate();
  if (const OrnatishJoylashuvi::Natija almashdi = q_.joylashuv->almashtir(item.versiya); !almashdi) {
    xatoBilanTugat(UpdateErrors::ornatishXatosi, "oʻrnatib boʻlmadi: " + almashdi.error().text);
    return;
  }
  // Cleared before q_.chiqish(), so the exit hook does not try to swap the same version in again.
  tayyor_.reset();
  VumraLog::write("yangilanish: " + item.versiya + " oʻrnatildi — qayta ochilmoqda");
  // The new version is already in place, so a failed relaunch is only logged and the application
  // still quits.
  if (const auto ochildi = q_.qaytaOch(q_.joylashuv->dastur(), {}); !ochildi) {
    VumraLog::write("yangilanish: qayta ochilmadi — " + ochildi.error().text);
  }
  tugat(std::nullopt);
  q_.chiqish();
}

// Installs a staged update during exit, without the driver or a relaunch. A failure is only logged
// and leaves tayyor_ set.
void LinuxUpdater::ilovaYopilmoqda() {
  if (!tayyor_) return;
  if (const OrnatishJoylashuvi::Natija almashdi = q_.joylashuv->almashtir(tayyor_->versiya); almashdi) {
    VumraLog::write("yangilanish: " + tayyor_->versiya + " chiqishda oʻrnatildi");
    tayyor_.reset();
  } else {
    VumraLog::write("yangilanish: chiqishda oʻrnatilmadi — " + almashdi.error().text);
  }
}

void LinuxUpdater::xatoBilanTugat(int kod, const std::string& tavsif) {
  jarayonda_ = false;
  UpdateError xato = xatoYarat(kod, tavsif);
  // The cycle stays open until the driver calls back, so no new check starts while the error is on
  // show.
  haydovchi_.showUpdaterError(xato, shuTsikl([xato](LinuxUpdater& u) { u.tugat(xato); }));
}

// Serves both the feed and the download stage: feedBekor_ is null outside the first, and resetting
// yuklash_ does nothing when no download exists.
void LinuxUpdater::bekorQil() {
  if (feedBekor_) feedBekor_->cancel();
  yuklash_.reset();
  tugat(xatoYarat(UpdateErrors::ornatishBekor, "bekor qilindi"));
}

void LinuxUpdater::tugat(const std::optional<UpdateError>& xato) {
  ochiq_ = false;
  jarayonda_ = false;
  feedBekor_.reset();
  // Raised before the delegate and the driver are called, so an old callback they invoke from
  // there finds its number out of date.
  ++tsikl_;
  delegat_.didFinishUpdateCycle(xato);
  haydovchi_.dismissUpdateInstallation();
}

}  // namespace zarvo
