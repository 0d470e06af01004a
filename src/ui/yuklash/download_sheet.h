// DownloadSheet: the small fixed window that shows a model download, one Downloader per attempt
// (net/downloader.h). The speech-model window and the translation-model sheet are this one window
// with their own texts and frames (Look).
//
// show() builds the window on first use (a window-modal sheet over `ustida` when the look says so,
// else a top-level window centred on the screen), brings it forward and starts an attempt unless
// one runs, the last one failed, or this build cannot install the model at all. States:
//   connecting   "Ulanmoqda…", moving bar, "Bekor qilish";
//   waiting      the machine is offline: the status line says the download goes on by itself
//                once the network is back; the bar stands still; "Bekor qilish" stays;
//   downloading  the bar and "<held> / <total>" (with "  ·  <speed>/s" when the look asks for it);
//   finishing    the look's text for the check or unpacking, moving bar; the button is disabled
//                when the downloader cannot stop there;
//   failed       red text, the look's failure note, "Qayta urinish" (and "Yopish" when the look
//                has it); show() then only brings the window forward;
//   unavailable  the look's heading for it, the downloader's reason why this build cannot install
//                the model and where to put one by hand, no bar, no attempt, "Yopish".
// A status line longer than its frame wraps into the room below it, left of the buttons.
// "Bekor qilish" asks the look's confirmation first, when it has one; stopping keeps the partial
// file. The main button has the keyboard from the start and Return presses the focused button.
// Escape and the window manager's close leave: while an attempt runs as "Bekor qilish" does
// (confirmation included; not while a check or unpacking that cannot stop runs), else at once, never
// through a retry. onEnd(true) once the model is in place, onEnd(false) when the user stopped or
// left; the window hides first and stays built, so a later show() resumes. Destroying the sheet
// cancels a running attempt.
//
// Main thread only (Qt); the downloader's events arrive on the main queue.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "net/downloader.h"

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace zarvo {

class DownloadSheet final {
 public:
  // The confirmation asked before stopping a download.
  struct Confirmation {
    QString savol;
    QString izoh;
    QString davom;
    QString toxtat;
  };

  // A window's texts and frames; frames are measured from the content's bottom-left corner.
  struct Look {
    QString oynaNomi;
    int W = 460;
    int H = 250;
    bool varaq = false;                 // window-modal over its parent, else top-level
    std::optional<QRect> ikonka;        // the application's icon
    QString sarlavha;
    QString ornatilmasSarlavha;         // the heading when this build cannot install the model
    QRect sarlavhaJoyi;
    QString izoh;
    QRect izohJoyi;
    QRect barJoyi;
    QRect holatJoyi;
    QRect tugmaJoyi;
    std::optional<QRect> yopishJoyi;    // "Yopish" beside "Qayta urinish" after a failure
    QString xatoIzohi;                  // the note after a failure; empty: the note stays
    QString tekshirish;                 // the status while the whole file is checked or unpacked
    bool tezlik = false;                // the progress line names the speed
    std::optional<Confirmation> toxtatish;  // asked before stopping; none: stops at once
  };

  // The speech model's window, for a model of `hajm` bytes.
  static Look speechModel(std::int64_t hajm);
  // The translation model's sheet.
  static Look translationModel();

  using Attempt = std::function<std::unique_ptr<Downloader>()>;

  DownloadSheet(Look korinish, Attempt urinish);
  ~DownloadSheet();
  DownloadSheet(const DownloadSheet&) = delete;
  DownloadSheet& operator=(const DownloadSheet&) = delete;

  void show(QWidget* ustida = nullptr);
  std::function<void(bool ok)> onEnd;

  // The main button and the close button, as clicks reach them.
  void buttonPressed();
  void closePressed();
  void escapePressed();

  QDialog* window() const;  // null before the first show
  bool failed() const { return state_ == State::failed; }

 private:
  enum class State { idle, connecting, waiting, downloading, finishing, failed, unavailable };
  class SheetWindow;

  void build(QWidget* ustida);
  void beginDownload();
  void setStatus(const QString& text, bool red);
  void fitStatus();
  void setBarMoving(bool moving);
  void progress(std::int64_t received, std::int64_t total, double speed);
  void finished(const Downloader::Outcome& natija);
  void end(bool ok);

  Look look_;
  Attempt attempt_;
  std::unique_ptr<SheetWindow> window_;
  QLabel* titleLabel_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QLabel* noteLabel_ = nullptr;
  QPushButton* actionButton_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  std::unique_ptr<Downloader> downloader_;
  State state_ = State::idle;
  int barValue_ = 0;
};

}  // namespace zarvo
