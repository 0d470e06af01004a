/*
 * Drives one window through successive download attempts. show() builds the widgets once,
 * beginDownload() gets a new downloader from attempt_, and that downloader's events move state_
 * and update the bar, status line and button. Clicks, Escape and the window manager's close are
 * answered according to state_, and leaving goes through end(), which drops the downloader, hides
 * the window and reports through onEnd. The widget pointers belong to window_ and are null until
 * build() has run.
 */
#include "ui/yuklash/download_sheet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "core/hajm_matni.h"
#include "translation/tarjima_model.h"
#include "ui/vidjetlar/xabar_oynasi.h"
#include "ui/vidjetlar/zarvo_uslub.h"

namespace zarvo {
namespace {

// Sizes as every window writes them.
QString hajmQ(std::int64_t bayt) { return QString::fromStdString(hajmMatni(bayt)); }

// The bar counts thousandths, not bytes: QProgressBar takes int, while the sizes are 64-bit. Half
// a download is 500.
constexpr int kBarMax = 1000;

const QString kUlanmoqda = QStringLiteral("Ulanmoqda…");
const QString kKutilmoqda = QStringLiteral("Internet kutilmoqda — ulanish tiklangach, yuklab olish oʻzi davom etadi.");
const QString kBekor = QStringLiteral("Bekor qilish");
const QString kQaytaUrinish = QStringLiteral("Qayta urinish");
const QString kYopish = QStringLiteral("Yopish");

// These windows use the desktop's standard fonts and colours, not the application's own style.
const QColor kQizil(0xD7, 0x26, 0x1E);

// Takes the widget's text colour at 55% opacity, so secondary text follows the desktop's light or
// dark palette instead of a fixed grey.
QColor ikkilamchiRang(const QWidget* w) {
  QColor c = w->palette().color(QPalette::WindowText);
  c.setAlphaF(0.55f);
  return c;
}

QFont shrift(int piksel, QFont::Weight qalinlik = QFont::Normal) {
  QFont f = QApplication::font();
  f.setPixelSize(piksel);
  f.setWeight(qalinlik);
  return f;
}

// Plain text is forced because QLabel otherwise guesses the format, and messages from the
// downloader could then be read as markup.
QLabel* yozuv(const QString& matn, int piksel, QWidget* ota) {
  auto* l = new QLabel(matn, ota);
  l->setFont(shrift(piksel));
  l->setTextFormat(Qt::PlainText);
  return l;
}

}  // namespace

// Escape and the window manager's close go to the sheet, which decides whether and how to leave.
class DownloadSheet::SheetWindow final : public QDialog {
 public:
  SheetWindow(QWidget* ota, bool varaq)
      : QDialog(ota, (varaq ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {}
  // QDialog turns Escape into reject(), which by default hides the dialog. The override only
  // passes the wish on, so the window stays until end() hides it.
  void reject() override {
    if (onEscape) onEscape();
  }

  std::function<void()> onEscape;

 protected:
  void closeEvent(QCloseEvent* e) override {
    // The sheet hides the window itself once it has left.
    e->ignore();
    if (onEscape) onEscape();
  }
};

DownloadSheet::Look DownloadSheet::speechModel(std::int64_t hajm) {
  Look k;
  k.oynaNomi = QStringLiteral("Zarvo");
  k.H = 250;
  k.ikonka = QRect(202, 172, 56, 56);
  k.sarlavha = QStringLiteral("Til modeli yuklab olinmoqda");
  k.ornatilmasSarlavha = QStringLiteral("Til modelini qoʻlda oʻrnating");
  // Frames count up from the bottom edge: with H = 250, a frame at y = 142 and 22 high has its top
  // 250 - 142 - 22 = 86 px below the content's top. A change of H therefore shifts everything
  // relative to the top.
  k.sarlavhaJoyi = QRect(20, 142, 420, 22);
  // The size in the same decimal megabytes as the progress line counts.
  k.izoh = QStringLiteral("Bu faqat bir marta bajariladi. Model ~") + hajmQ(hajm) +
           QStringLiteral(" — internet tezligiga qarab 5–20 daqiqa olishi mumkin. Ulanish uzilsa, oʻsha joydan davom etadi.");
  k.izohJoyi = QRect(30, 100, 400, 34);
  k.barJoyi = QRect(30, 84, 400, 12);
  k.holatJoyi = QRect(30, 62, 400, 16);
  k.tugmaJoyi = QRect(300, 20, 130, 30);
  k.xatoIzohi = QStringLiteral("Yuklangan qism saqlanib qoldi — qayta urinilganda oʻsha joydan davom etadi.");
  k.tekshirish = QStringLiteral("Tekshirilmoqda…");
  k.tezlik = true;
  k.toxtatish = Confirmation{QStringLiteral("Yuklab olish toʻxtatilsinmi?"),
                       QStringLiteral("Modelsiz diktovka ishlamaydi. Yuklangan qism saqlanadi — keyinroq Zarvo menyusidagi "
                                      "«Diktovka» bandi yoki diktovka tugmasi bilan davom ettirishingiz mumkin."),
                       QStringLiteral("Davom ettirish"), QStringLiteral("Toʻxtatish")};
  return k;
}

// The fields left unset choose behaviour too: without toxtatish a stop asks nothing, with empty
// xatoIzohi and ornatilmasSarlavha the note and heading stay as they are, and without tezlik the
// progress line has no speed.
DownloadSheet::Look DownloadSheet::translationModel() {
  Look k;
  k.oynaNomi = QStringLiteral("Tarjima modeli");
  k.H = 210;
  k.varaq = true;
  k.sarlavha = QStringLiteral("Tarjima modeli yuklab olinmoqda");
  k.sarlavhaJoyi = QRect(20, 150, 420, 22);
  k.izoh = QString("Bu faqat bir marta bajariladi. Model ~%1. Ulanish uzilsa, oʻsha joydan davom etadi.")
               .arg(TarjimaModel::yuklashHajmi);
  k.izohJoyi = QRect(30, 106, 400, 34);
  k.barJoyi = QRect(30, 80, 400, 12);
  k.holatJoyi = QRect(30, 58, 400, 16);
  k.tugmaJoyi = QRect(300, 18, 130, 30);
  k.yopishJoyi = QRect(190, 18, 100, 30);
  k.tekshirish = QStringLiteral("Ochilmoqda…");
  return k;
}

DownloadSheet::DownloadSheet(Look korinish, Attempt urinish)
    : look_(std::move(korinish)), attempt_(std::move(urinish)) {}

// The attempt goes first: dropping it silences it before the window it reports to.
DownloadSheet::~DownloadSheet() { downloader_.reset(); }

QDialog* DownloadSheet::window() const { return window_.get(); }

void DownloadSheet::build(QWidget* ustida) {
  window_ = std::make_unique<SheetWindow>(ustida, look_.varaq);
  window_->onEscape = [this] { escapePressed(); };
  QDialog* w = window_.get();
  w->setWindowTitle(look_.oynaNomi);
  // Window modality needs a parent to block; without one the sheet blocks the whole application
  // instead.
  if (look_.varaq) w->setWindowModality(ustida ? Qt::WindowModal : Qt::ApplicationModal);
  w->setFixedSize(look_.W, look_.H);
  auto joy = [this](const QRect& r) { return U::quyidan(look_.H, r.x(), r.y(), r.width(), r.height()); };

  if (look_.ikonka) {
    auto* icon = new QLabel(w);
    icon->setGeometry(joy(*look_.ikonka));
    icon->setAlignment(Qt::AlignCenter);
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull()) {
      // Asks for the largest picture up to 512 px and scales that down, which keeps the icon
      // sharper than enlarging a small one.
      const QSize largest = appIcon.actualSize(QSize(512, 512));
      icon->setPixmap(appIcon.pixmap(largest).scaled(look_.ikonka->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
  }

  titleLabel_ = yozuv(look_.sarlavha, 16, w);
  titleLabel_->setObjectName(QStringLiteral("sarlavha"));
  titleLabel_->setFont(shrift(16, QFont::DemiBold));
  titleLabel_->setGeometry(joy(look_.sarlavhaJoyi));
  titleLabel_->setAlignment(Qt::AlignCenter);

  noteLabel_ = yozuv(look_.izoh, 11, w);
  noteLabel_->setObjectName(QStringLiteral("noteLabel"));
  noteLabel_->setGeometry(joy(look_.izohJoyi));
  noteLabel_->setWordWrap(true);
  noteLabel_->setAlignment(Qt::AlignCenter);
  QPalette p = noteLabel_->palette();
  p.setColor(QPalette::WindowText, ikkilamchiRang(noteLabel_));
  noteLabel_->setPalette(p);

  bar_ = new QProgressBar(w);
  bar_->setObjectName(QStringLiteral("bar"));
  bar_->setGeometry(joy(look_.barJoyi));
  bar_->setTextVisible(false);
  // A range of 0 to 0 is how QProgressBar is told to show a moving, indeterminate bar.
  bar_->setRange(0, 0);

  statusLabel_ = yozuv(kUlanmoqda, 11, w);
  statusLabel_->setObjectName(QStringLiteral("statusLabel"));
  statusLabel_->setGeometry(joy(look_.holatJoyi));

  actionButton_ = new QPushButton(kBekor, w);
  actionButton_->setObjectName(QStringLiteral("actionButton"));
  actionButton_->setGeometry(joy(look_.tugmaJoyi));
  QObject::connect(actionButton_, &QPushButton::clicked, w, [this] { buttonPressed(); });

  // Without a frame for it the close button is not made, so closeButton_ stays null and its other
  // uses check for that.
  if (look_.yopishJoyi) {
    closeButton_ = new QPushButton(kYopish, w);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setGeometry(joy(*look_.yopishJoyi));
    closeButton_->hide();
    QObject::connect(closeButton_, &QPushButton::clicked, w, [this] { closePressed(); });
    // Tab goes left to right, as the two stand.
    QWidget::setTabOrder(closeButton_, actionButton_);
  }
}

void DownloadSheet::show(QWidget* ustida) {
  // The window is built once, so the parent comes from the first call; `ustida` in later calls has
  // no effect.
  if (!window_) build(ustida);
  QDialog* w = window_.get();
  if (!look_.varaq) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      // The frame's size is used, title bar included where it is already known, and the available
      // area leaves out panels and docks.
      QRect place(QPoint(), w->frameGeometry().size());
      place.moveCenter(screen->availableGeometry().center());
      w->move(place.topLeft());
    }
  }
  w->show();
  w->raise();
  w->activateWindow();
  // The keyboard starts on the main button, whatever the state.
  actionButton_->setFocus();
  if (state_ == State::idle) beginDownload();
}

void DownloadSheet::setStatus(const QString& text, bool red) {
  statusLabel_->setText(text);
  // Must follow setText(), since the fit is measured on the text the label holds now.
  fitStatus();
  QPalette p = statusLabel_->palette();
  // The secondary colour comes from the window's palette because the label's own may still hold
  // the red of an earlier failure, which would come back as a paler red.
  p.setColor(QPalette::WindowText, red ? kQizil : ikkilamchiRang(window_.get()));
  statusLabel_->setPalette(p);
}

// Gives short text its one-line frame and lets longer text wrap down to the main button's bottom
// edge. It is worked out anew for each status, so a short line after a long one gets its old frame
// back.
void DownloadSheet::fitStatus() {
  const QRect line = U::quyidan(look_.H, look_.holatJoyi.x(), look_.holatJoyi.y(), look_.holatJoyi.width(), look_.holatJoyi.height());
  const bool fits = statusLabel_->fontMetrics().horizontalAdvance(statusLabel_->text()) <= line.width();
  statusLabel_->setWordWrap(!fits);
  if (fits) {
    statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusLabel_->setGeometry(line);
    return;
  }
  int right = line.right();
  for (QPushButton* b : {actionButton_, closeButton_}) {
    // isVisibleTo() asks whether the button would show if the window did, so the answer also holds
    // while the window is hidden. With the close button at x = 190 the text ends at 190 - 12 =
    // 178; with the main button alone, at x = 300, it ends at 288.
    if (b && b->isVisibleTo(window_.get())) right = std::min(right, b->geometry().left() - 12);
  }
  statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  statusLabel_->setGeometry(QRect(line.topLeft(), QPoint(right, actionButton_->geometry().bottom())));
}

// A standing bar keeps its last value.
void DownloadSheet::setBarMoving(bool moving) {
  if (moving) {
    bar_->setRange(0, 0);
    return;
  }
  bar_->setRange(0, kBarMax);
  bar_->setValue(barValue_);
}

// Starts the first attempt and each retry alike, so it has to undo what a failure left: the close
// button, the button's title, the red status and the bar's value. attempt_ must return a
// downloader, as the result is used at once.
void DownloadSheet::beginDownload() {
  // The old downloader goes before the new one is made, so two attempts are not alive side by
  // side.
  downloader_.reset();
  downloader_ = attempt_();
  actionButton_->setEnabled(true);
  if (closeButton_) closeButton_->hide();
  // Asked before start(): a build that cannot install the model gets its explanation and no
  // attempt runs.
  if (auto sabab = downloader_->unavailableReason()) {
    downloader_.reset();
    state_ = State::unavailable;
    bar_->hide();
    if (!look_.ornatilmasSarlavha.isEmpty()) titleLabel_->setText(look_.ornatilmasSarlavha);
    setStatus(QString::fromStdString(sabab->holat), true);
    if (!sabab->izoh.empty()) {
      // The note names a folder, which may take a third line: it grows into the hidden bar's row.
      const QRect izoh = look_.izohJoyi;
      const int tag = look_.barJoyi.y();
      // The top edge stays and the frame grows downwards. In the speech look the note stands at y
      // = 100, 34 high, and the bar at y = 84, so the new height is 100 + 34 - 84 = 50.
      noteLabel_->setGeometry(U::quyidan(look_.H, izoh.x(), tag, izoh.width(), izoh.y() + izoh.height() - tag));
      noteLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      noteLabel_->setText(QString::fromStdString(sabab->izoh));
    }
    actionButton_->setText(kYopish);
    return;
  }
  state_ = State::connecting;
  bar_->show();
  actionButton_->setText(kBekor);
  setStatus(kUlanmoqda, false);
  barValue_ = 0;
  setBarMoving(true);

  // Dropping the downloader silences it; the guard keeps a late report from reaching a window that
  // is being torn down all the same.
  QPointer<QDialog> guard(window_.get());
  Downloader::Events e;
  e.waiting = [this, guard] {
    if (!guard) return;
    state_ = State::waiting;
    setBarMoving(false);
    setStatus(kKutilmoqda, false);
  };
  e.progress = [this, guard](std::int64_t received, std::int64_t total, double speed) {
    if (guard) progress(received, total, speed);
  };
  e.finishing = [this, guard](bool stoppable) {
    if (!guard) return;
    state_ = State::finishing;
    setBarMoving(true);
    setStatus(look_.tekshirish, false);
    // escapePressed() reads this same enabled flag, so while the button is off, Escape and the
    // window's close do nothing either.
    actionButton_->setEnabled(stoppable);
  };
  e.finished = [this, guard](const Downloader::Outcome& natija) {
    if (guard) finished(natija);
  };
  downloader_->start(std::move(e));
}

void DownloadSheet::progress(std::int64_t received, std::int64_t total, double speed) {
  // A progress report is also what takes the sheet out of waiting once data flows again.
  state_ = State::downloading;
  // An unknown or zero total gives 0 instead of a division by zero. The division is done in
  // double, as integers would give 0 until the end: 30 MB of 120 MB is 0.25, so 250 of 1000.
  barValue_ = total < 1 ? 0 : static_cast<int>(static_cast<double>(received) / static_cast<double>(total) * kBarMax);
  setBarMoving(false);
  QString line = hajmQ(received) + QStringLiteral(" / ") + hajmQ(total);
  if (look_.tezlik) line += QStringLiteral("  \u00B7  ") + hajmQ(static_cast<std::int64_t>(speed)) + QStringLiteral("/s");
  setStatus(line, false);
}

void DownloadSheet::finished(const Downloader::Outcome& natija) {
  if (natija) {
    barValue_ = kBarMax;
    setBarMoving(false);
    setStatus(QStringLiteral("Tayyor!"), false);
    end(true);
    return;
  }
  state_ = State::failed;
  setBarMoving(false);
  // Shown before setStatus(), because fitStatus() keeps the text clear of visible buttons only; in
  // the other order a long error would run under this one.
  if (closeButton_) closeButton_->show();
  setStatus(QString::fromStdString(natija.error().text), true);
  if (!look_.xatoIzohi.isEmpty()) noteLabel_->setText(look_.xatoIzohi);
  actionButton_->setText(kQaytaUrinish);
  actionButton_->setEnabled(true);
  // A check that could not be stopped had taken the button's focus away.
  actionButton_->setFocus();
}

// One button serves several states: it closes when the model is unavailable, retries after a
// failure and otherwise stops the running attempt.
void DownloadSheet::buttonPressed() {
  if (state_ == State::unavailable) {
    end(false);
    return;
  }
  if (state_ == State::failed) {
    beginDownload();
    return;
  }
  if (look_.toxtatish) {
    Xabar x;
    x.tur = Xabar::Tur::ogohlantirish;
    x.sarlavha = look_.oynaNomi;
    x.matn = look_.toxtatish->savol;
    x.izoh = look_.toxtatish->izoh;
    // Stopping is the confirming answer and going on the cancelling one, so a false from
    // xabarSora() leaves the download running.
    x.tasdiq = look_.toxtatish->toxtat;
    x.bekor = look_.toxtatish->davom;
    x.xavfli = true;
    if (!xabarSora(x, window_.get())) return;
  }
  // When cancel() refuses, the sheet stays open with its attempt attached and the later events
  // still reach it.
  if (downloader_ && !downloader_->cancel()) return;
  end(false);
}

void DownloadSheet::closePressed() { end(false); }

void DownloadSheet::escapePressed() {
  if (state_ == State::failed || state_ == State::unavailable) {
    end(false);
    return;
  }
  // A running attempt stops as through "Bekor qilish", confirmation included; a check or unpacking
  // that cannot stop is waited for.
  if (actionButton_->isEnabled()) actionButton_->click();
}

// Common way out for success, stop and close. onEnd comes last, so its handler finds the
// downloader gone, the state settled and the window hidden.
void DownloadSheet::end(bool ok) {
  downloader_.reset();
  // An unavailable model stays so: the next show() says it again without an attempt.
  if (state_ != State::unavailable) state_ = State::idle;
  window_->hide();
  // As a sheet ends, the window it covered takes the keyboard again (not every window manager hands
  // it back by itself).
  if (QWidget* ustida = window_->parentWidget()) ustida->window()->activateWindow();
  if (onEnd) onEnd(ok);
}

}  // namespace zarvo
