/*
 * Runs the download sheet around one attempt at a time. boshla() builds the window when there is
 * none, and yuklashniBoshla() starts an attempt whose callbacks drive the bar, the status label
 * and the buttons. An error keeps the sheet open for a retry; success, a stop or closing goes
 * through yakunla(), which drops the attempt, then the window, and reports last. The raw widget
 * pointers belong to the window and are cleared with it.
 */
#include "translation/tarjima_yuklovchi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "model/model_download_window.h"

namespace zarvo {
namespace {

// The bar works in thousandths because QProgressBar takes an int, too small for byte counts above
// about 2.1 GB.
constexpr int kBarMax = 1000;
const QColor kQizil(0xD7, 0x26, 0x1E);

QColor ikkilamchiRang(const QWidget* w) {
  QColor c = w->palette().color(QPalette::WindowText);
  c.setAlphaF(0.55f);
  return c;
}

// A frame given from the content's bottom-left corner, as Qt's top-left one.
QRect chegara(int x, int y, int w, int h) { return QRect(x, TarjimaYuklovchi::H - y - h, w, h); }

QFont shrift(int piksel, QFont::Weight qalinlik = QFont::Normal) {
  QFont f = QApplication::font();
  f.setPixelSize(piksel);
  f.setWeight(qalinlik);
  return f;
}

// Ends only through its buttons: close requests and Escape are ignored.
class Varaq final : public QDialog {
 public:
  explicit Varaq(QWidget* ota)
      : QDialog(ota, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}
  // QDialog sends Escape here, and its own version would hide the sheet while the attempt runs on.
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

}  // namespace

TarjimaYuklovchi::TarjimaYuklovchi(TarjimaModelYuklash::Sozlama sozlama) : sozlama_(std::move(sozlama)) {}

// The attempt goes first because its callbacks write to the sheet's widgets. tugadi_ is not called
// on this path.
TarjimaYuklovchi::~TarjimaYuklovchi() {
  yuklash_.reset();
  oyna_.reset();
}

QString TarjimaYuklovchi::fmt(std::int64_t bayt) { return ModelDownloadWindow::fmt(bayt); }

void TarjimaYuklovchi::oynaniQur(QWidget* ustida) {
  oyna_ = std::make_unique<Varaq>(ustida);
  QDialog* w = oyna_.get();
  w->setWindowTitle(QStringLiteral("Tarjima modeli"));
  // Window modality needs a parent to block; without one the sheet blocks the whole application.
  w->setWindowModality(ustida ? Qt::WindowModal : Qt::ApplicationModal);
  w->setFixedSize(W, H);

  auto* sarlavha = new QLabel(QStringLiteral("Tarjima modeli yuklab olinmoqda"), w);
  sarlavha->setObjectName(QStringLiteral("sarlavha"));
  // chegara() measures from the bottom: y 150 and height 22 put the top edge at 210 - 150 - 22 =
  // 38.
  sarlavha->setGeometry(chegara(20, 150, 420, 22));
  sarlavha->setFont(shrift(16, QFont::DemiBold));
  sarlavha->setAlignment(Qt::AlignCenter);

  auto* izoh = new QLabel(
      QStringLiteral("Bu faqat bir marta bajariladi. Model ~3,4 GB. Ulanish uzilsa, oʻsha joydan davom etadi."), w);
  izoh->setObjectName(QStringLiteral("izoh"));
  izoh->setGeometry(chegara(30, 106, 400, 34));
  izoh->setFont(shrift(11));
  izoh->setWordWrap(true);
  izoh->setAlignment(Qt::AlignCenter);
  QPalette p = izoh->palette();
  p.setColor(QPalette::WindowText, ikkilamchiRang(izoh));
  izoh->setPalette(p);

  bar_ = new QProgressBar(w);
  bar_->setObjectName(QStringLiteral("bar"));
  bar_->setGeometry(chegara(30, 80, 400, 12));
  bar_->setTextVisible(false);
  // An equal minimum and maximum of 0 makes Qt show a busy bar, used until byte counts arrive.
  bar_->setRange(0, 0);

  holat_ = new QLabel(w);
  holat_->setObjectName(QStringLiteral("holat"));
  holat_->setGeometry(chegara(30, 58, 400, 16));
  holat_->setFont(shrift(11));

  tugma_ = new QPushButton(QStringLiteral("Bekor qilish"), w);
  tugma_->setObjectName(QStringLiteral("tugma"));
  tugma_->setGeometry(chegara(300, 18, 130, 30));
  // Keeps Enter from pressing the button, as it does with a dialog's auto-default buttons.
  tugma_->setAutoDefault(false);
  QObject::connect(tugma_, &QPushButton::clicked, w, [this] { tugmaBosildi(); });

  yopTugma_ = new QPushButton(QStringLiteral("Yopish"), w);
  yopTugma_->setObjectName(QStringLiteral("yopTugma"));
  yopTugma_->setGeometry(chegara(190, 18, 100, 30));
  yopTugma_->setAutoDefault(false);
  yopTugma_->hide();
  QObject::connect(yopTugma_, &QPushButton::clicked, w, [this] { yopBosildi(); });
}

void TarjimaYuklovchi::boshla(QWidget* ustida, std::function<void(bool)> tugadi) {
  tugadi_ = std::move(tugadi);
  if (!oyna_) oynaniQur(ustida);
  oyna_->show();
  yuklashniBoshla();
}

void TarjimaYuklovchi::holatYoz(const QString& matn, bool qizil) {
  holat_->setText(matn);
  QPalette p = holat_->palette();
  p.setColor(QPalette::WindowText, qizil ? kQizil : ikkilamchiRang(oyna_.get()));
  holat_->setPalette(p);
}

// Serves the first attempt and each retry, so it undoes everything xatoKorsat() and ochishKorsat()
// changed.
void TarjimaYuklovchi::yuklashniBoshla() {
  xatoBerdi_ = false;
  tugma_->setText(QStringLiteral("Bekor qilish"));
  tugma_->setEnabled(true);
  yopTugma_->hide();
  holatYoz(QStringLiteral("Ulanmoqda…"), false);
  bar_->setRange(0, 0);

  // The attempt is dropped before the sheet it reports to, and dropping it silences it.
  yuklash_.reset();
  yuklash_ = std::make_unique<TarjimaModelYuklash>(sozlama_);
  yuklash_->onJarayon = [this](std::int64_t olingan, std::int64_t jami) { jarayon(olingan, jami); };
  yuklash_->onOchish = [this] { ochishKorsat(); };
  yuklash_->onTugadi = [this](const std::optional<std::string>& xato) {
    if (xato) {
      xatoKorsat(QString::fromStdString(*xato));
    } else {
      yakunla(true);
    }
  };
  yuklash_->boshla();
}

void TarjimaYuklovchi::jarayon(std::int64_t olingan, std::int64_t jami) {
  bar_->setRange(0, kBarMax);
  // The division is done in double: 1.7 GB of 3.4 GB gives 0.5, so 500. A total below 1 shows 0
  // instead of dividing by it.
  bar_->setValue(jami < 1 ? 0 : static_cast<int>(static_cast<double>(olingan) / static_cast<double>(jami) * kBarMax));
  holat_->setText(fmt(olingan) + QStringLiteral(" / ") + fmt(jami));
}

void TarjimaYuklovchi::ochishKorsat() {
  holatYoz(QStringLiteral("Ochilmoqda…"), false);
  bar_->setRange(0, 0);
  tugma_->setEnabled(false);
}

void TarjimaYuklovchi::xatoKorsat(const QString& matn) {
  xatoBerdi_ = true;
  // Only a busy bar is changed, to stop its animation; a measured one keeps showing how far the
  // download came.
  if (bar_->maximum() == 0) bar_->setRange(0, kBarMax);
  holatYoz(matn, true);
  tugma_->setText(QStringLiteral("Qayta urinish"));
  tugma_->setEnabled(true);
  yopTugma_->show();
}

void TarjimaYuklovchi::tugmaBosildi() {
  if (xatoBerdi_) {
    yuklashniBoshla();
    return;
  }
  // A refused stop means unpacking has begun; the sheet then stays up until onTugadi reports the
  // end.
  if (yuklash_ && !yuklash_->bekorQil()) return;
  yakunla(false);
}

void TarjimaYuklovchi::yopBosildi() { yakunla(false); }

void TarjimaYuklovchi::yakunla(bool ok) {
  yuklash_.reset();
  if (oyna_) {
    oyna_->hide();
    // Deletion waits for the event loop because this can run inside a click handler of one of the
    // window's own buttons.
    oyna_.release()->deleteLater();
  }
  bar_ = nullptr;
  holat_ = nullptr;
  tugma_ = nullptr;
  yopTugma_ = nullptr;
  // The callback is moved out and the member cleared before the call, so it runs once and may
  // itself call boshla() with a new one.
  if (auto tugadi = std::move(tugadi_)) {
    tugadi_ = nullptr;
    tugadi(ok);
  }
}

}  // namespace zarvo
