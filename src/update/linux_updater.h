// LinuxUpdater: our own updater for a copy in the per-user install layout (update/ornatish_joylashuvi.h).
//
// A check cycle: load the feed (the delegate's address, else the configured one; at most 4 MiB,
// 30 s), pick the newest item above the running version for this machine, offer it through the
// driver; on "install" download the archive (resumable, exact length; it must lie on the download
// server; before the network, leftovers of earlier attempts at any version are swept:
// OrnatishJoylashuvi::qoldiqlarniTozala), verify its Ed25519 signature over all its bytes with the update key, unpack it safely
// beside the installed versions, and ask the driver "ready to install". "Install" swaps the current
// link, starts the new version once this process has ended and quits; "dismiss" hands the delegate
// an install-now callback (willInstallUpdateOnQuit) and the update is installed when the
// application quits. A staged version is not downloaded again. Failures and a cancel end the cycle
// with an UpdateError (cancel: ornatishBekor; nothing found: topilmadi). An install-now callback
// called after its cycle has ended runs as a cycle of its own; if the install fails, that cycle ends
// with ornatishXatosi and the update stays staged.
//
// Main thread only (the feed request and the download run on workers and report back through the
// main queue). Destroying the updater cancels its transfers.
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
#include "core/serial_queue.h"
#include "net/download.h"
#include "net/http_client.h"
#include "platform/qayta_ishga_tushirish.h"
#include "update/ornatish_joylashuvi.h"
#include "update/siyosat_manifest.h"
#include "update/updater.h"

namespace zarvo {

class LinuxUpdater final : public Updater {
 public:
  struct Qismlari {
    std::string feedManzili;
    std::string ochiqKalit;  // the 32 raw bytes of the Ed25519 key
    std::string joriyVersiya;
    std::string arxitektura;  // this machine's, as the feed names it (Tizim::arxitektura())
    std::optional<OrnatishJoylashuvi> joylashuv;  // none: this copy cannot update itself
    YangilanishSiyosati::Serverlar serverlar;  // update files must lie on serverlar.yuklash
    // Quits the application (after an install with relaunch).
    std::function<void()> chiqish;
    // Registers a job for the moment the application quits.
    std::function<void(std::function<void()>)> chiqishdaBajar;
    // Starts a program once this process has ended.
    std::function<Result<void, QaytaOchishXatosi>(const std::filesystem::path&, const std::vector<std::string>&)> qaytaOch;
    // Where the archive's download runs, its clock, and whether the machine has a network.
    FonIsh fon;
    const Clock* soat = nullptr;
    std::function<bool()> tarmoqBormi;

    // The names of the seams left empty (the feed, the key and the layout may be missing: start()
    // refuses then); none in a usable set.
    std::vector<std::string> bosJoylar() const;
  };

  // Throws std::invalid_argument when a seam of sozlama is empty.
  LinuxUpdater(Qismlari sozlama, UpdateUserDriver& haydovchi, UpdaterDelegate& delegat);
  ~LinuxUpdater() override;

  Result<void, StartError> start() override;
  bool canCheckForUpdates() const override { return !ochiq_; }
  bool sessionInProgress() const override { return jarayonda_; }
  void checkForUpdatesInBackground() override { tekshir(false); }
  void checkForUpdates() override { tekshir(true); }

  // Installs a staged update without relaunching; called as the application quits.
  void ilovaYopilmoqda();

 private:
  void tekshir(bool foydalanuvchi);
  void feedKeldi(const HttpResponse& javob);
  void javobBerildi(const UpdateItem& item, UpdateChoice tanlov);
  void yukla(const UpdateItem& item);
  void yuklandi(const UpdateItem& item, const DownloadResult& natija, int kod);
  void olinganiniAyt(std::int64_t keldi);
  void tayyor(const UpdateItem& item);
  void ornatVaQaytaOch(const UpdateItem& item);
  void xatoBilanTugat(int kod, const std::string& tavsif);
  void tugat(const std::optional<UpdateError>& xato);
  void bekorQil();
  // A callback that acts only while the cycle it was made in is still open.
  std::function<void()> shuTsikl(std::function<void(LinuxUpdater&)> ish);

  Qismlari q_;
  UpdateUserDriver& haydovchi_;
  UpdaterDelegate& delegat_;
  bool ochiq_ = false;
  bool jarayonda_ = false;
  bool foydalanuvchi_ = false;
  int tsikl_ = 0;
  std::optional<UpdateItem> tayyor_;  // a staged version waiting for install
  std::unique_ptr<ResumableDownload> yuklash_;
  std::int64_t olingan_ = 0;  // bytes of the archive told to the driver
  std::shared_ptr<HttpCancel> feedBekor_;
  Liveness tirik_;
  SerialQueue navbat_;  // last: it stops first
};

}  // namespace zarvo
