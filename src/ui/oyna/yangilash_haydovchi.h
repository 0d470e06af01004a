// YangilashHaydovchi: the update window, the updater's user-interface driver. One small floating
// window "Zarvo — yangilanish" shows one state at a time (a title, an optional text, a progress
// bar, up to two buttons), and only for update cycles the user started; cycles the updater starts
// on its own are answered at once without a window (an ordinary update: install, which downloads
// it and lets it wait for quit; information only: dismiss; ready to install: dismiss; nothing found
// or an error: acknowledge, after a log line for the error).
//
// The window is a dialog; a result's button is the message boxes' "Yopish". Closing the window with
// its close button or Escape does what the state's second button would (Keyinroq, Bekor), or else
// its only button (Yopish), so that no cycle is left waiting for an answer; a state without buttons
// (unpacking, installing) is only hidden. The window keeps a fixed light palette.
// Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/liveness.h"
#include "update/updater.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace zarvo {

class FonliTugma;
class YangilashOynasi;

class YangilashHaydovchi final : public UpdateUserDriver {
 public:
  // diktovkaFaol: a dictation is recording or being recognised; manzilniOch: opens an address in
  // the browser (QDesktopServices when empty); joriyVersiya: the running version
  // (Statistika::joriyVersiya when empty).
  explicit YangilashHaydovchi(std::function<bool()> diktovkaFaol,
                              std::function<void(const std::string&)> manzilniOch = {},
                              std::string joriyVersiya = {});
  ~YangilashHaydovchi() override;

  void showUserInitiatedCheck(std::function<void()> cancel) override;
  void showUpdateFound(const UpdateItem& item, bool userInitiated, std::function<void(UpdateChoice)> reply) override;
  void showUpdateNotFound(const UpdateError& xato, std::function<void()> acknowledgement) override;
  void showUpdaterError(const UpdateError& xato, std::function<void()> acknowledgement) override;
  void showDownloadInitiated(std::function<void()> cancel) override;
  void showDownloadDidReceiveExpectedContentLength(std::uint64_t uzunlik) override;
  void showDownloadDidReceiveDataOfLength(std::uint64_t uzunlik) override;
  void showExtractionStarted() override;
  void showExtractionProgress(double ulush) override;
  void showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply) override;
  void showInstallingUpdate() override;
  void dismissUpdateInstallation() override;
  void malumotKorsat(const std::string& sarlavha, const std::string& matn) override;
  void oldingaChiqar() override;

  // What the window shows, for checks.
  QWidget* oyna() const;
  bool korinadi() const { return korinadi_; }
  QString sarlavhaMatni() const;
  QString matnMatni() const;  // empty while the text label is hidden
  FonliTugma* asosiyTugma() const;
  FonliTugma* ikkinchiTugma() const;
  QProgressBar* progress() const;

 private:
  friend class YangilashOynasi;
  using Tugma = std::optional<std::pair<QString, std::function<void()>>>;

  YangilashOynasi* oynaniQur();
  void holat(const QString& sarlavha, const QString& matn, Tugma asosiy, Tugma ikkinchi);
  void yop();
  // Hides the window; the window that was active before it opened gets the keyboard back.
  void yashir();
  void asosiyBosildi();
  void ikkinchiBosildi();
  // The close button: the second button's action, else the main one's, else only hiding.
  void yopishBosildi();
  // Runs ish and then hides the window, unless the driver is gone by then.
  std::function<void()> vaYop(std::function<void()> ish);

  std::function<bool()> diktovkaFaol_;
  std::function<void(const std::string&)> manzilniOch_;
  std::string joriyVersiya_;
  std::unique_ptr<YangilashOynasi> oyna_;
  QPointer<QWidget> oldingiOyna_;
  std::function<void()> asosiyAmal_;
  std::function<void()> ikkinchiAmal_;
  bool korinadi_ = false;
  std::uint64_t kutilganHajm_ = 0;
  std::uint64_t olinganHajm_ = 0;
  Liveness tirik_;
};

}  // namespace zarvo
