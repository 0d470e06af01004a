/*
 * Drives one download attempt at a time from a fixed-size window and turns its reports into bar
 * and text states. show() builds the widgets once and calls beginDownload(), whose callbacks lead
 * to progress() and finished(); the single button goes through actionPressed(), which retries
 * after a failure and otherwise asks before stopping. isDownloading_ and failed_ decide what
 * show() does, and barValue_ remembers the last measured position across the busy states. build()
 * has to come first, since the other steps use the widgets without checking them.
 */
#include "model/model_download_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace zarvo {
namespace {

constexpr int kBarMax = 1000;

const QString kUlanmoqda = QStringLiteral("Ulanmoqda…");

QColor secondaryColour(const QWidget* w) {
  QColor c = w->palette().color(QPalette::WindowText);
  c.setAlphaF(0.55f);
  return c;
}

const QColor kQizil(0xD7, 0x26, 0x1E);

// The element's frame given from the bottom-left corner of the content, as Qt's top-left one.
QRect frame(int x, int y, int w, int h) { return QRect(x, ModelDownloadWindow::H - y - h, w, h); }

QFont systemFont(int pixels, QFont::Weight weight = QFont::Normal) {
  QFont f = QApplication::font();
  f.setPixelSize(pixels);
  f.setWeight(weight);
  return f;
}

}  // namespace

// Refuses every close request: only success and "Toʻxtatish" hide the window.
class ModelDownloadWindow::Oyna final : public QWidget {
 public:
  // CustomizeWindowHint with only the title hint leaves out the close button; closeEvent() covers
  // the other ways to ask, while hide() sends no close event and still works.
  Oyna() : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}

 protected:
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

ModelDownloadWindow::ModelDownloadWindow(ModelDownloader::Manba manba) : manba_(std::move(manba)) {}

ModelDownloadWindow::~ModelDownloadWindow() = default;

QWidget* ModelDownloadWindow::window() const { return window_.get(); }

// Amounts below one megabyte get two decimals: 450,000 gives 0.45 MB, 2,500,000 gives 2.5 MB and
// 1,500,000,000 gives 1.50 GB, with the locale's decimal sign. Zero and negative amounts give 0
// MB.
QString ModelDownloadWindow::fmt(std::int64_t bytes) {
  const QLocale locale;
  if (bytes <= 0) return QStringLiteral("0 MB");
  const double b = static_cast<double>(bytes);
  if (b >= 1e9) return locale.toString(b / 1e9, 'f', 2) + QStringLiteral(" GB");
  return locale.toString(b / 1e6, 'f', b < 1e6 ? 2 : 1) + QStringLiteral(" MB");
}

void ModelDownloadWindow::build() {
  window_ = std::make_unique<Oyna>();
  // The child widgets belong to w, so the raw member pointers are valid only as long as window_
  // lives.
  QWidget* w = window_.get();
  w->setWindowTitle(QStringLiteral("Zarvo"));
  w->setFixedSize(W, H);

  auto* icon = new QLabel(w);
  // Centred: (460 - 56) / 2 = 202 from the left, and 250 - 172 - 56 = 22 from the top.
  icon->setGeometry(frame(202, 172, 56, 56));
  icon->setAlignment(Qt::AlignCenter);
  const QIcon appIcon = QApplication::windowIcon();
  if (!appIcon.isNull()) {
    const QSize largest = appIcon.actualSize(QSize(512, 512));
    icon->setPixmap(appIcon.pixmap(largest).scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }

  auto* title = new QLabel(QStringLiteral("Til modeli yuklab olinmoqda"), w);
  title->setGeometry(frame(20, 142, 420, 22));
  title->setFont(systemFont(16, QFont::DemiBold));
  title->setAlignment(Qt::AlignCenter);

  // The size in the same decimal megabytes as the progress line counts.
  noteLabel_ = new QLabel(QStringLiteral("Bu faqat bir marta bajariladi. Model ~") + fmt(manba_.model.hajm) +
                              QStringLiteral(" — internet tezligiga qarab 5–20 daqiqa olishi mumkin. Ulanish uzilsa, "
                                             "oʻsha joydan davom etadi."),
                          w);
  noteLabel_->setObjectName(QStringLiteral("noteLabel"));
  noteLabel_->setGeometry(frame(30, 100, 400, 34));
  noteLabel_->setFont(systemFont(11));
  noteLabel_->setWordWrap(true);
  noteLabel_->setAlignment(Qt::AlignCenter);
  QPalette notePalette = noteLabel_->palette();
  notePalette.setColor(QPalette::WindowText, secondaryColour(noteLabel_));
  noteLabel_->setPalette(notePalette);

  bar_ = new QProgressBar(w);
  bar_->setObjectName(QStringLiteral("bar"));
  bar_->setGeometry(frame(30, 84, 400, 12));
  bar_->setTextVisible(false);
  // An empty range makes the bar show a busy state until progress() sets a real one.
  bar_->setRange(0, 0);

  statusLabel_ = new QLabel(kUlanmoqda, w);
  statusLabel_->setObjectName(QStringLiteral("statusLabel"));
  statusLabel_->setGeometry(frame(30, 62, 400, 16));
  statusLabel_->setFont(systemFont(11));
  setStatus(kUlanmoqda, false);

  actionButton_ = new QPushButton(QStringLiteral("Bekor qilish"), w);
  actionButton_->setObjectName(QStringLiteral("actionButton"));
  actionButton_->setGeometry(frame(300, 20, 130, 30));
  QObject::connect(actionButton_, &QPushButton::clicked, w, [this] { actionPressed(); });
}

void ModelDownloadWindow::show() {
  if (!window_) build();
  QWidget* w = window_.get();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect place(QPoint(), w->frameGeometry().size());
    place.moveCenter(screen->availableGeometry().center());
    w->move(place.topLeft());
  }
  w->show();
  w->raise();
  w->activateWindow();
  // After a success both flags are false, so another show() starts a new attempt.
  if (!isDownloading_ && !failed_) beginDownload();
}

void ModelDownloadWindow::setStatus(const QString& text, bool red) {
  statusLabel_->setText(text);
  QPalette p = statusLabel_->palette();
  // The muted colour comes from the window's palette, as the label's own may still hold the red of
  // a failure.
  p.setColor(QPalette::WindowText, red ? kQizil : secondaryColour(window_.get()));
  statusLabel_->setPalette(p);
}

void ModelDownloadWindow::beginDownload() {
  if (isDownloading_) return;
  isDownloading_ = true;
  failed_ = false;
  actionButton_->setText(QStringLiteral("Bekor qilish"));
  setStatus(kUlanmoqda, false);
  bar_->setRange(0, 0);
  // A failure before the first report then shows an empty bar, not the previous attempt's
  // position.
  barValue_ = 0;

  // The downloader is dropped before the window it reports to, and dropping it silences it; the
  // guard keeps a late report from reaching a window that is being torn down all the same.
  QPointer<QWidget> guard(window_.get());
  downloader_.reset();
  downloader_ = std::make_unique<ModelDownloader>(manba_);
  downloader_->onProgress = [this, guard](std::int64_t received, std::int64_t total, double speed) {
    if (guard) progress(received, total, speed);
  };
  downloader_->onFinish = [this, guard](const ModelDownloader::Natija& n) {
    if (guard) finished(n);
  };
  downloader_->onTekshirish = [this, guard] {
    if (!guard) return;
    // The check has no measurable progress; barValue_ is left alone so that finished() can restore
    // it if the check fails.
    bar_->setRange(0, 0);
    setStatus(QStringLiteral("Tekshirilmoqda…"), false);
  };
  downloader_->start();
}

void ModelDownloadWindow::progress(std::int64_t received, std::int64_t total, double speed) {
  // With 411,684,898 of 823,369,796 bytes this gives 500 of 1000; a total below 1 gives 0 instead
  // of a division by zero.
  barValue_ = total < 1 ? 0 : static_cast<int>(static_cast<double>(received) / static_cast<double>(total) * kBarMax);
  bar_->setRange(0, kBarMax);
  bar_->setValue(barValue_);
  statusLabel_->setText(fmt(received) + QStringLiteral(" / ") + fmt(total) + QStringLiteral("  \u00B7  ") +
                        fmt(static_cast<std::int64_t>(speed)) + QStringLiteral("/s"));
}

void ModelDownloadWindow::finished(const ModelDownloader::Natija& natija) {
  isDownloading_ = false;
  // A set natija is the error; an empty one means success.
  if (natija) {
    failed_ = true;
    bar_->setRange(0, kBarMax);
    bar_->setValue(barValue_);
    setStatus(QString::fromStdString(natija->matn()), true);
    noteLabel_->setText(
        QStringLiteral("Yuklangan qism saqlanib qoldi — qayta urinilganda oʻsha joydan davom etadi."));
    actionButton_->setText(QStringLiteral("Qayta urinish"));
    return;
  }
  bar_->setRange(0, kBarMax);
  bar_->setValue(kBarMax);
  statusLabel_->setText(QStringLiteral("Tayyor!"));
  window_->hide();
  if (onReady) onReady();
}

void ModelDownloadWindow::actionPressed() {
  if (failed_) {
    beginDownload();
    return;
  }
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Zarvo"), QStringLiteral("Yuklab olish toʻxtatilsinmi?"),
                  QMessageBox::NoButton, window_.get());
  box.setInformativeText(QStringLiteral("Modelsiz diktovka ishlamaydi. Yuklangan qism saqlanadi — keyinroq Zarvo "
                                        "menyusidagi «Diktovka» bandi yoki diktovka tugmasi bilan davom ettirishingiz mumkin."));
  QPushButton* davom = box.addButton(QStringLiteral("Davom ettirish"), QMessageBox::AcceptRole);
  QPushButton* toxtat = box.addButton(QStringLiteral("Toʻxtatish"), QMessageBox::DestructiveRole);
  box.setDefaultButton(davom);
  // Escape, like the default button, keeps the download, so stopping takes a deliberate choice.
  box.setEscapeButton(davom);
  // exec() runs its own event loop, so the download goes on and its reports can still arrive while
  // the question is open.
  box.exec();
  if (box.clickedButton() != toxtat) return;
  if (downloader_) downloader_->cancel();
  downloader_.reset();
  // Cleared by hand because a dropped attempt no longer calls finished(); left set, it would keep
  // the next show() from starting anything.
  isDownloading_ = false;
  window_->hide();
}

}  // namespace zarvo
