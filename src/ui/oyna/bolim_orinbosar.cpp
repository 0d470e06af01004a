/*
 * Builds simple working pages for the three sections and the settings sheet, each a column of
 * styled labels and buttons. Calls from the main window end as label text, and clicks go out
 * through callbacks that are read at the click, so a section's may be set after construction. The
 * sheet takes its callbacks in the constructor instead and does not hide itself on "Tayyor" or
 * Escape: ending it is left to onYop.
 */
#include "ui/oyna/bolim_orinbosar.h"

#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/vidjetlar/zarvo_uslub.h"

namespace zarvo::orinbosar {
namespace {

// Installs the layout on w, which must not have one yet, and returns it so that the caller can
// append its own controls below the title and the note.
QVBoxLayout* sahifa(QWidget* w, const QString& sarlavha, const QString& izoh) {
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(40, 32, 40, 32);
  l->setSpacing(12);
  l->addWidget(U::bolimSarlavhasi(sarlavha, w));
  l->addWidget(U::yozuv(izoh, 14, QFont::Normal, U::matn3, w));
  return l;
}

class Diktovka final : public DiktovkaBolimi {
 public:
  explicit Diktovka(QWidget* ota) : DiktovkaBolimi(ota) {
    auto* l = sahifa(this, "Yozish", "Tugmani bosing, gapiring va yana bosing: matn kursor turgan joyga yoziladi.");
    hotkey_ = U::yozuv("", 14, QFont::Medium, U::matn, this);
    l->addWidget(hotkey_);
    tugma_ = U::asosiyTugma("Yozishni boshlash", [this] {
      if (onDiktovka) onDiktovka();
    }, 40, 15, this);
    // Left alignment keeps the button at its own width; without it the column could stretch it.
    l->addWidget(tugma_, 0, Qt::AlignLeft);
    l->addStretch(1);
  }
  void hotkeyMatniniOrnat(const std::string& matn) override {
    hotkey_->setText("Diktovka tugmasi: " + QString::fromStdString(matn));
  }
  void holatniOzgartir(bool yozilyapti) override {
    tugma_->matnniAlmashtir(yozilyapti ? "Yozishni toʻxtatish" : "Yozishni boshlash");
  }

 private:
  QLabel* hotkey_;
  FonliTugma* tugma_;
};

class Studiya final : public StudiyaBolimi {
 public:
  explicit Studiya(QWidget* ota) : StudiyaBolimi(ota) {
    auto* l = sahifa(this, "Audio", "Audio yoki video faylni matnga oʻgirish.");
    auto* quti = new PunktirQuti(U::maydonFon, U::radiusKarta, U::punktir, this);
    quti->setMinimumHeight(160);
    auto* ichi = new QVBoxLayout(quti);
    fayl_ = U::yozuv("Fayl tanlanmagan", 14, QFont::Normal, U::matn3, quti);
    fayl_->setAlignment(Qt::AlignCenter);
    ichi->addWidget(fayl_);
    l->addWidget(quti);
    l->addStretch(1);
  }
  void faylniQabulQil(const std::filesystem::path& fayl) override {
    // Only the last path component is shown: /a/b/suhbat.mp3 gives suhbat.mp3.
    fayl_->setText(QString::fromStdString(fayl.filename().string()));
  }
  void faylTanla() override {
    auto* tanlov = new QFileDialog(window(), "Audio yoki video fayl");
    // Each call makes a new chooser, and open() returns at once, so the dialog has to delete
    // itself when it closes.
    tanlov->setAttribute(Qt::WA_DeleteOnClose);
    tanlov->setFileMode(QFileDialog::ExistingFile);
    // A chosen file takes the same path as one handed over from outside; with this as context the
    // connection ends with the section.
    connect(tanlov, &QFileDialog::fileSelected, this, [this](const QString& yol) { faylniQabulQil(yol.toStdString()); });
    tanlov->open();
  }

 private:
  QLabel* fayl_;
};

class Tarjima final : public TarjimaBolimi {
 public:
  explicit Tarjima(QWidget* ota) : TarjimaBolimi(ota) {
    auto* l = sahifa(this, "Tarjima", "Matnni 200 dan ortiq tilga tarjima qilish shu yerda boʻladi.");
    matn_ = U::yozuv("", 14, QFont::Normal, U::matn, this);
    matn_->setWordWrap(true);
    l->addWidget(matn_);
    l->addStretch(1);
  }
  // The new text replaces the old one, and the target language is left unused.
  void matnniQabulQil(const std::string& matn, std::optional<Til>) override {
    matn_->setText(QString::fromStdString(matn));
  }
  void modelHolatiniYangila() override {}

 private:
  QLabel* matn_;
};

class Sozlamalar final : public SozlamalarOynasi {
 public:
  Sozlamalar(QWidget* ota, SozlamalarUlanishi u) : SozlamalarOynasi(ota), u_(std::move(u)) {
    setWindowTitle("Sozlamalar");
    setFixedSize(560, 588);
    auto* ustun = new QVBoxLayout(this);
    ustun->setContentsMargins(0, 0, 0, 0);
    ustun->setSpacing(0);
    auto* sahifa = new QWidget(this);
    auto* l = new QVBoxLayout(sahifa);
    l->setContentsMargins(24, 24, 24, 24);
    l->addWidget(U::bolimSarlavhasi("Sozlamalar", sahifa));
    hotkey_ = U::yozuv("", 14, QFont::Normal, U::matn, sahifa);
    l->addWidget(hotkey_);
    l->addStretch(1);
    // The page takes what the fixed bar leaves: 588 - 74 = 514 pixels.
    ustun->addWidget(sahifa, 1);
    // The bottom bar of the real sheet: 74 high, the donation button 24 from the left, "Tayyor"
    // 24 from the right.
    auto* bar = new QWidget(this);
    bar->setFixedHeight(74);
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, U::maydonFon);
    bar->setPalette(pal);
    auto* qator = new QHBoxLayout(bar);
    qator->setContentsMargins(24, 0, 24, 0);
    qator->addWidget(U::ikkilamchiTugma("♥  Donat qilish", [this] {
      if (u_.donatOch) u_.donatOch();
    }, 42, 15, U::qizil, bar));
    qator->addStretch(1);
    qator->addWidget(U::asosiyTugma("Tayyor", [this] { yop(); }, 42, 16, bar));
    ustun->addWidget(bar);
    // Reads u_, because u was moved from in the initializer list.
    hotkeyniYangila(u_.hotkey);
  }
  void hotkeyniYangila(const HotKeyConfig& config) override {
    hotkey_->setText("Diktovka tugmasi: " + QString::fromStdString(config.displayString()));
  }
  // QDialog sends Escape and the window's close button here. The base version is not called, so
  // onYop must end the sheet, and not through reject(), which would come straight back.
  void reject() override { yop(); }

 private:
  void yop() {
    if (u_.onYop) u_.onYop();
  }
  SozlamalarUlanishi u_;
  QLabel* hotkey_;
};

}  // namespace

DiktovkaBolimi* diktovka(QWidget* ota) { return new Diktovka(ota); }
StudiyaBolimi* studiya(QWidget* ota) { return new Studiya(ota); }
TarjimaBolimi* tarjima(QWidget* ota) { return new Tarjima(ota); }
SozlamalarOynasi* sozlamalar(QWidget* ota, SozlamalarUlanishi ulanish) { return new Sozlamalar(ota, std::move(ulanish)); }

}  // namespace zarvo::orinbosar
