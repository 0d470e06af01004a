// The studio section's seams: the check that all are filled, and Qt's dialogs for four of them.
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/bos_joylar.h"
#include "ui/vidjetlar/xabar_oynasi.h"
#include "ui/studiya/studiya_vc.h"

namespace zarvo {

namespace {

// "Audio va video (*.mp3 *.wav …);;Barcha fayllar (*)" from the MIME database's audio and video types.
QString mediaFiltri() {
  // Several MIME types can share a pattern, so each is added once; sorting keeps the filter's
  // order independent of the database's. The second filter still lets a file with an unlisted
  // extension be chosen.
  QStringList naqshlar;
  for (const QMimeType& t : QMimeDatabase().allMimeTypes()) {
    const QString nom = t.name();
    if (!nom.startsWith("audio/") && !nom.startsWith("video/")) continue;
    for (const QString& n : t.globPatterns())
      if (!naqshlar.contains(n)) naqshlar << n;
  }
  std::sort(naqshlar.begin(), naqshlar.end());
  return QStringLiteral("Audio va video (%1);;Barcha fayllar (*)").arg(naqshlar.join(' '));
}

// As a dialog ends, the window it covered takes the keyboard again (not every window manager hands
// it back by itself).
struct FokusniQaytar {
  QWidget* ota;
  // Runs on each way out of a dialog function, cancelling included. A dialog without a parent has
  // no window to activate.
  ~FokusniQaytar() {
    if (ota) ota->window()->activateWindow();
  }
};

// The caller's title serves as both the window title and the headline, and its text becomes the
// explanation below. With one button there is no answer to pass on.
void alertKorsat(QWidget* ota, const QString& sarlavha, const QString& matn) {
  FokusniQaytar qaytar{ota};
  Xabar x;
  x.tur = Xabar::Tur::ogohlantirish;
  x.sarlavha = sarlavha;
  x.matn = sarlavha;
  x.izoh = matn;
  x.bekor = "Yaxshi";
  xabarSora(x, ota);
}

// Qt returns an empty name when the dialog is cancelled, which becomes none here.
std::optional<std::filesystem::path> ochishDialogi(QWidget* ota) {
  FokusniQaytar qaytar{ota};
  const QString fayl =
      QFileDialog::getOpenFileName(ota, "Ovozli yoki videofayl tanlang", QDir::homePath(), mediaFiltri());
  if (fayl.isEmpty()) return std::nullopt;
  return std::filesystem::path(fayl.toStdString());
}

// The proposed name is joined to the home directory: "dars.txt" is offered as a file there.
// Cancelling gives none, as in ochishDialogi.
std::optional<std::filesystem::path> saqlashDialogi(QWidget* ota, const QString& taklif) {
  FokusniQaytar qaytar{ota};
  const QString fayl = QFileDialog::getSaveFileName(ota, "Matnni saqlash", QDir(QDir::homePath()).filePath(taklif),
                                                    "Matn (*.txt)");
  if (fayl.isEmpty()) return std::nullopt;
  return std::filesystem::path(fayl.toStdString());
}

// Cancelling gives none, while "Bajarish" on an empty field gives an empty string; judging the
// text is left to the caller. The field's text is returned unaltered.
std::optional<QString> sorovDialogi(QWidget* ota) {
  // Declared before the dialog, so it is destroyed after it: the parent window is activated once
  // the dialog is really gone.
  FokusniQaytar qaytar{ota};
  QDialog d(ota);
  d.setWindowTitle("Oʻz soʻrovingiz");
  auto* sarlavha = new QLabel("Oʻz soʻrovingiz", &d);
  QFont qalin = sarlavha->font();
  qalin.setBold(true);
  sarlavha->setFont(qalin);
  auto* izoh = new QLabel("Matn ustida nima qilish kerakligini yozing.", &d);
  auto* maydon = new QLineEdit(&d);
  maydon->setPlaceholderText("masalan: inglizchaga tarjima qil");
  maydon->setFixedSize(320, 24);
  auto* tugmalar = new QDialogButtonBox(&d);
  QPushButton* bajar = tugmalar->addButton("Bajarish", QDialogButtonBox::AcceptRole);
  tugmalar->addButton("Bekor", QDialogButtonBox::RejectRole);
  // Enter in the field then acts as "Bajarish".
  bajar->setDefault(true);
  QObject::connect(tugmalar, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(tugmalar, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  auto* q = new QVBoxLayout(&d);
  q->addWidget(sarlavha);
  q->addWidget(izoh);
  q->addWidget(maydon);
  q->addWidget(tugmalar);
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  return maydon->text();
}

}  // namespace

// Each seam is paired with its own name, the word that reports it when it is empty, so renaming a
// member means renaming its string too.
std::vector<std::string> StudiyaQismlari::bosJoylar() const {
  return bosJoylariniTop(*this, joy("modelTayyor", modelTayyor), joy("ishlayapti", ishlayapti),
                         joy("diktovkaFaol", diktovkaFaol), joy("aiSozlangan", aiSozlangan), joy("ishBoshla", ishBoshla),
                         joy("amalBajar", amalBajar), joy("ogohlantir", ogohlantir), joy("faylSorash", faylSorash),
                         joy("saqlashSorash", saqlashSorash), joy("sorovSorash", sorovSorash),
                         joy("tarjimaMaqsadi", tarjimaMaqsadi), joy("ombor", ombor));
}

// Overwrites these four seams whatever they held, so a caller that wants its own dialog must set
// it after this call. The other seams are untouched and remain for the caller to fill.
void studiyaDialoglari(StudiyaQismlari& m) {
  m.ogohlantir = &alertKorsat;
  m.faylSorash = &ochishDialogi;
  m.saqlashSorash = &saqlashDialogi;
  m.sorovSorash = &sorovDialogi;
}

}  // namespace zarvo
