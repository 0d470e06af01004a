// ModelDownloadWindow: the small fixed window shown while the speech model is missing. It runs one
// ModelDownloader per attempt, shows its progress as a bar and a line of text, offers "Qayta urinish"
// after a failure, stops only after a confirmation, and calls onReady once the model is in place.
//
// show() builds the window on first use, centres it and brings it forward, then starts an attempt
// unless one is running or the last one failed (the failure stays on screen until the button is
// pressed). The user cannot close the window (window-manager close requests are ignored); it hides
// itself on success and on "Toʻxtatish", and the next show() resumes from the partial file.
//
// Main thread only (Qt). The downloader's callbacks arrive on the main queue.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "model/model_downloader.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace zarvo {

class ModelDownloadWindow final {
 public:
  static constexpr int W = 460;
  static constexpr int H = 250;

  explicit ModelDownloadWindow(ModelDownloader::Manba manba = ModelDownloader::Manba::joriy());
  ~ModelDownloadWindow();
  ModelDownloadWindow(const ModelDownloadWindow&) = delete;
  ModelDownloadWindow& operator=(const ModelDownloadWindow&) = delete;

  void show();
  // Called on the main thread after a successful attempt, once per success.
  std::function<void()> onReady;

  QWidget* window() const;  // null before the first show
  bool isDownloading() const { return isDownloading_; }
  bool failed() const { return failed_; }

  // A byte amount in decimal megabytes or gigabytes, in the default locale: "823.4 MB".
  static QString fmt(std::int64_t bytes);

 private:
  class Oyna;

  void build();
  void beginDownload();
  void actionPressed();
  void progress(std::int64_t received, std::int64_t total, double speed);
  void finished(const ModelDownloader::Natija& natija);
  void setStatus(const QString& text, bool red);

  ModelDownloader::Manba manba_;
  std::unique_ptr<Oyna> window_;
  QProgressBar* bar_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QLabel* noteLabel_ = nullptr;
  QPushButton* actionButton_ = nullptr;
  std::unique_ptr<ModelDownloader> downloader_;
  bool failed_ = false;
  bool isDownloading_ = false;
  int barValue_ = 0;
};

}  // namespace zarvo
