/*
 * Builds one dialog at fixed pixel positions on the first show() and reuses it afterwards. Card
 * data goes from the build constants through defaultCards() into cards_, and build() makes one
 * copy button per entry, so cards_ and copyButtons_ share their indexes. A click reaches
 * copyCard() with that index, which fills the clipboard and starts a timer that restores the
 * label. Closing asks AsosiyOyna to check whether a titled window is left.
 */
#include "ui/oyna/donat_oyna.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

#include "ui/vidjetlar/zarvo_uslub.h"
#include "build_info.h"
#include "ui/oyna/asosiy_oyna.h"

namespace zarvo {
namespace {

constexpr const char* kNusxalash = "Nusxalash";
constexpr const char* kNusxalandi = "Nusxalandi ✓";
constexpr const char* kKartaYoq = "Bu nusxada karta raqamlari berilmagan.";

QLabel* yozuv(const QString& matn, const QFont& font, const QColor& rang, QWidget* ota) {
  auto* l = new QLabel(matn, ota);
  l->setTextFormat(Qt::PlainText);
  l->setFont(font);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, rang);
  l->setPalette(pal);
  return l;
}

}  // namespace

// A dialog, so that the window manager and a screen reader take it for one.
class DonateWindow::Oyna final : public QDialog {
 public:
  // With no parent the dialog is a top-level window owned by window_ alone. CustomizeWindowHint
  // drops the default decorations, leaving those listed here.
  Oyna() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    QDialog::closeEvent(e);
    // The check runs on the next turn of the event loop, when this dialog is already hidden and no
    // longer counts.
    AsosiyOyna::faollikSiyosatiniYangila();
  }
};

std::vector<DonateWindow::Card> DonateWindow::defaultCards() {
  std::vector<Card> v;
  auto karta = [&v](const char* nom, const char* raqam, QColor rang) {
    // The test is on digits, not on an empty string: a constant such as "---- ----" has none and
    // gives no card either.
    if (!digits(raqam).empty()) v.push_back(Card{nom, raqam, digits(raqam), rang});
  };
  karta("HUMO", build::kDonatHumo, QColor(20, 150, 200));
  karta("VISA", build::kDonatVisa, QColor(35, 45, 125));
  karta("UZCARD", build::kDonatUzcard, QColor(30, 150, 100));
  return v;
}

std::string DonateWindow::defaultOwner() { return build::kDonatEgasi; }

std::string DonateWindow::digits(const std::string& pretty) {
  std::string natija;
  for (char c : pretty)
    if (c >= '0' && c <= '9') natija += c;
  return natija;
}

DonateWindow::DonateWindow(Rejalashtiruvchi scheduler, std::vector<Card> cards, std::string owner)
    : scheduler_(std::move(scheduler)), cards_(std::move(cards)), owner_(std::move(owner)) {}

// Defined here because Oyna is incomplete in the header. Members go in reverse order, so the
// timers are dropped before the window and its buttons.
DonateWindow::~DonateWindow() = default;

QWidget* DonateWindow::window() const { return window_.get(); }

void DonateWindow::build() {
  window_ = std::make_unique<Oyna>();
  QWidget* w = window_.get();
  w->setWindowTitle("Donat qilish");
  w->setFixedSize(W, H);
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, U::oq);
  w->setPalette(pal);
  const QColor ikkilamchi = U::matn2;

  yozuv("Ilova bepul", U::f(18, QFont::Bold), U::matn, w)->setGeometry(U::quyidan(DonateWindow::H, 24, 384, 372, 24));
  auto* izoh = yozuv(
      "Reklama yoʻq, obuna yoʻq. Agar foydali boʻlsa va imkoningiz boʻlsa, qoʻllab-quvvatlashingiz mumkin — "
      "majburiy emas.",
      U::f(12), ikkilamchi, w);
  izoh->setWordWrap(true);
  izoh->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  izoh->setGeometry(U::quyidan(DonateWindow::H, 24, 342, 372, 36));

  QFont raqamShrift = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  raqamShrift.setPixelSize(15);
  raqamShrift.setWeight(QFont::Medium);
  for (int i = 0; i < int(cards_.size()); ++i) {
    const Card& k = cards_[std::size_t(i)];
    // t is the row's offset from the top, while quyidan is given H - t - height: the badge of row
    // 0 gets 430 - 104 - 22 = 304, that of row 1 gets 238.
    const int t = 104 + 66 * i;
    auto* nishon = yozuv(QString::fromStdString(k.name), U::f(11, QFont::Bold), Qt::white, w);
    nishon->setAlignment(Qt::AlignCenter);
    nishon->setStyleSheet(QString("background: %1; border-radius: 5px; color: white;").arg(k.color.name()));
    nishon->setGeometry(U::quyidan(DonateWindow::H, 24, H - t - 22, 84, 22));
    yozuv(QString::fromStdString(k.pretty), raqamShrift, U::matn, w)->setGeometry(U::quyidan(DonateWindow::H, 24, H - (t + 26) - 20, 220, 20));
    auto* tugma = new QPushButton(kNusxalash, w);
    tugma->setGeometry(U::quyidan(DonateWindow::H, 286, H - (t + 24) - 26, 110, 26));
    // Buttons in a QDialog are auto-default, so a focused copy button would otherwise take over
    // Return from the close button.
    tugma->setAutoDefault(false);
    QObject::connect(tugma, &QPushButton::clicked, w, [this, i] { copyCard(i); });
    copyButtons_.push_back(tugma);
  }

  if (cards_.empty()) {
    yozuv(kKartaYoq, U::f(13), ikkilamchi, w)->setGeometry(U::quyidan(DonateWindow::H, 24, H - 104 - 20, 372, 20));
  }

  if (!owner_.empty()) {
    // T is where one more row would start. Three cards give 302 and put the owner's name at 430 -
    // 338 - 20 = 72, clear of the close button, which ends at 20 + 30 = 50; a fourth card would
    // give 6 and overlap it.
    const int T = 104 + 66 * int(cards_.size());
    auto* chiziq = new QFrame(w);
    chiziq->setFrameShape(QFrame::HLine);
    chiziq->setFrameShadow(QFrame::Plain);
    chiziq->setStyleSheet(QString("color: %1;").arg(U::ajratgich.name()));
    chiziq->setGeometry(U::quyidan(DonateWindow::H, 24, H - (T + 4) - 1, 372, 1));
    yozuv("Karta egasi", U::f(11), ikkilamchi, w)->setGeometry(U::quyidan(DonateWindow::H, 24, H - (T + 18) - 14, 200, 14));
    yozuv(QString::fromStdString(owner_), U::f(14, QFont::Medium), U::matn, w)
        ->setGeometry(U::quyidan(DonateWindow::H, 24, H - (T + 36) - 20, 372, 20));
  }

  auto* yopish = new QPushButton("Yopish", w);
  yopish->setDefault(true);
  yopish->setGeometry(U::quyidan(DonateWindow::H, 296, 20, 100, 30));
  QObject::connect(yopish, &QPushButton::clicked, w, [w] { w->close(); });
  // Return closes the window wherever the focus is.
  for (int tugma : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* q = new QShortcut(QKeySequence(tugma), w);
    QObject::connect(q, &QShortcut::activated, yopish, &QPushButton::click);
  }
  // Escape closes it as well, as it does a sheet.
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), w);
  // Going through the button's click means that close(), and so closeEvent, runs on this path too.
  QObject::connect(esc, &QShortcut::activated, yopish, &QPushButton::click);
}

void DonateWindow::show() {
  if (!window_) build();
  revertTimers_.clear();
  for (QPushButton* b : copyButtons_) b->setText(kNusxalash);
  QWidget* w = window_.get();
  // The available area leaves out panels. For one of 1920 × 1080 at 0,0 the corner is 959 - 209 =
  // 750 across and 539 - 214 = 325 down. Without a screen the position is left alone.
  if (QScreen* ekran = QGuiApplication::primaryScreen())
    w->move(ekran->availableGeometry().center() - w->rect().center());
  w->show();
  w->raise();
  w->activateWindow();
}

void DonateWindow::copyCard(int i) {
  if (i < 0 || i >= int(cards_.size())) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(cards_[std::size_t(i)].plain));
  QPushButton* b = copyButtons_[std::size_t(i)];
  b->setText(kNusxalandi);
  // The handle is kept because dropping it is how show() cancels the timer; through the QPointer a
  // late call does nothing once the button is gone.
  revertTimers_.push_back(scheduler_(kRevertSeconds, false, [b = QPointer<QPushButton>(b)] {
    if (b) b->setText(kNusxalash);
  }));
}

}  // namespace zarvo
