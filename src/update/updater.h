// The update framework as the update controller sees it: an Updater that checks a feed, downloads,
// verifies and stages an update and installs it; the delegate calls it makes to the controller; and
// the user-interface driver calls that the update window answers.
//
// Every call in both directions happens on the main thread. A check cycle always ends the same way:
// the delegate's didFinishUpdateCycle, then the driver's dismissUpdateInstallation. Replies and
// acknowledgements handed to the driver must be called at most once; a reply called after the cycle
// has ended does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/result.h"

namespace zarvo {

// One update offered by the feed.
struct UpdateItem {
  std::string versiya{};                // display version, e.g. "1.3.0"
  std::optional<std::string> tavsif{};  // release notes (HTML or Markdown)
  std::optional<std::string> sarlavha{}; // the item's title
  bool faqatMalumot = false;            // information only: offered as a web page, nothing to install
  std::string malumotManzili{};         // the web page of an information-only item; may be empty
  std::string arxivManzili{};           // the signed archive
  std::int64_t hajm = 0;                // its exact length in bytes
  std::string imzo{};                   // the 64-byte Ed25519 signature over the whole archive

  bool operator==(const UpdateItem&) const = default;
};

// Why a cycle did not end in an update. In the updater's own domain, kod 1001 means no update was
// found and 4007 that the installation was cancelled; both count as a successful cycle.
struct UpdateError {
  std::string domen;
  int kod = 0;
  std::string tavsif;
};

namespace UpdateErrors {
inline constexpr const char* domen = "zarvo.yangilash";
inline constexpr int topilmadi = 1001;
inline constexpr int feedXatosi = 2001;
inline constexpr int yuklashXatosi = 3001;
inline constexpr int imzoXatosi = 3002;
inline constexpr int ochishXatosi = 3003;
inline constexpr int ornatishXatosi = 4001;
inline constexpr int ornatishBekor = 4007;
}  // namespace UpdateErrors

enum class UpdateChoice { install, dismiss, skip };

class UpdaterDelegate {
 public:
  virtual ~UpdaterDelegate() = default;
  // A feed address to use instead of the configured one.
  virtual std::optional<std::string> feedURLString() = 0;
  // The feed loaded and parsed, whether or not it offers an update.
  virtual void didFinishLoadingFeed() = 0;
  // The end of every check cycle; none when it ended without an error.
  virtual void didFinishUpdateCycle(const std::optional<UpdateError>& xato) = 0;
  // A downloaded update now waits to be installed when the application quits. installNow installs
  // it at once and relaunches; true tells the updater that the delegate will call it.
  virtual bool willInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> installNow) = 0;
};

class UpdateUserDriver {
 public:
  virtual ~UpdateUserDriver() = default;
  // A check the user started has begun.
  virtual void showUserInitiatedCheck(std::function<void()> cancel) = 0;
  // An update was found. userInitiated: the user started this check.
  virtual void showUpdateFound(const UpdateItem& item, bool userInitiated,
                               std::function<void(UpdateChoice)> reply) = 0;
  virtual void showUpdateNotFound(const UpdateError& xato, std::function<void()> acknowledgement) = 0;
  virtual void showUpdaterError(const UpdateError& xato, std::function<void()> acknowledgement) = 0;
  virtual void showDownloadInitiated(std::function<void()> cancel) = 0;
  virtual void showDownloadDidReceiveExpectedContentLength(std::uint64_t uzunlik) = 0;
  virtual void showDownloadDidReceiveDataOfLength(std::uint64_t uzunlik) = 0;
  virtual void showExtractionStarted() = 0;
  virtual void showExtractionProgress(double ulush) = 0;
  virtual void showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply) = 0;
  virtual void showInstallingUpdate() = 0;
  // The cycle is over.
  virtual void dismissUpdateInstallation() = 0;

  // Called by the update controller itself, not by the updater: a plain message, and bringing the
  // window forward.
  virtual void malumotKorsat(const std::string& sarlavha, const std::string& matn) = 0;
  virtual void oldingaChiqar() = 0;
};

class Updater {
 public:
  // Why this copy cannot update itself.
  enum class StartError {
    notInstalled,   // it does not run from the per-user install layout
    misconfigured,  // the build names no feed, or its key is not an update key
  };

  virtual ~Updater() = default;
  // Prepares the updater; the reason, with its words for the log, when this copy cannot update itself.
  virtual Result<void, StartError> start() = 0;
  // False while a cycle is open.
  virtual bool canCheckForUpdates() const = 0;
  // A check or a download runs.
  virtual bool sessionInProgress() const = 0;
  // A check without a window; a found update is downloaded and waits for quit.
  virtual void checkForUpdatesInBackground() = 0;
  // A check the user started; every step goes through the driver.
  virtual void checkForUpdates() = 0;
};

}  // namespace zarvo
