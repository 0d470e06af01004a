// The studio's AI actions on the open document and the hand-over of the page to translation.
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QTextEdit>
#include <algorithm>

#include "ui/vidjetlar/focus_handover.h"
#include "ui/vidjetlar/zarvo_uslub.h"
#include "studio/studiya_qoidalari.h"
#include "ui/studiya/studiya_vc.h"

namespace zarvo {

std::vector<Til> tarjimaTillari(const std::optional<std::string>& saqlangan) {
  std::vector<Til> tillar;
  auto qosh = [&](const std::optional<Til>& til) {
    if (!til || *til == Til::uz || std::find(tillar.begin(), tillar.end(), *til) != tillar.end()) return;
    tillar.push_back(*til);
  };
  if (saqlangan) qosh(Til::topilsin(*saqlangan));
  qosh(Til::ru);
  qosh(Til::en);
  qosh(Til::topilsin("tur_Latn"));
  return tillar;
}

void StudiyaVC::amallarniUlash() {
  QPointer<StudiyaVC> men(this);
  transkriptTayyor = [men](const Hujjat&) {
    // The new document is the open one: the job's end opened it just before this call.
    if (!men || !men->muhit_.aiSozlangan()) return;
    const auto& hammasi = amallar();
    auto it = std::find_if(hammasi.begin(), hammasi.end(), [](const Amal& a) { return a.id == "tozalash"; });
    if (it != hammasi.end()) men->amalniBajar(*it);
  };
  llmKuzatuvi_ = NotificationCenter::shared().observe(llmSozlamaSaqlandi, [men] {
    if (men) men->tugmalarniYangila();
  });
  tugmalarniYangila();
}

void StudiyaVC::tugmalarniYangila() {
  yaxshilashTugma_->setVisible(muhit_.aiSozlangan());
  const bool ochiq = joriy_.has_value() && !bandmi_;
  yaxshilashTugma_->setEnabled(ochiq);
  tarjimaTugma_->setEnabled(ochiq);
}

void StudiyaVC::menyuniOch(QMenu* menyu, QWidget* tugma) {
  menyu->popup(tugma->mapToGlobal(QPoint(0, tugma->height() + 6)));
}

QMenu* StudiyaVC::amalMenyusi() {
  auto* m = new QMenu(this);
  m->setAttribute(Qt::WA_DeleteOnClose);
  for (const Amal& a : amallar()) {
    QAction* amal = m->addAction(QString::fromStdString(a.nom));
    amal->setData(QString::fromStdString(a.id));
    connect(amal, &QAction::triggered, this, [this, amal] {
      const std::string id = amal->data().toString().toStdString();
      const auto& hammasi = amallar();
      auto it = std::find_if(hammasi.begin(), hammasi.end(), [&](const Amal& x) { return x.id == id; });
      if (it != hammasi.end()) amalniBajar(*it);
    });
  }
  m->addSeparator();
  m->addAction("Oʻz soʻrovim…", this, [this] { erkinBosildi(); });
  return m;
}

void StudiyaVC::erkinBosildi() {
  auto sorov = muhit_.sorovSorash(this);
  if (!sorov) return;
  const std::string kesilgan = StudiyaQoidalari::sorovniKes(sorov->toStdString());
  if (kesilgan.empty()) return;
  amalniBajar(erkinAmal(kesilgan));
}

void StudiyaVC::amalniBajar(const Amal& amal) {
  if (bandmi_ || !joriy_) return;
  // The page holds the cleaned text while it shows it; otherwise the store gives it, with an edit
  // not yet on disk.
  const std::string matn = korinayotgan_ == matnTuriQiymati(MatnTuri::chiroyli)
                               ? matnView_->toPlainText().toStdString()
                               : muhit_.ombor->matnOqi(joriy_->id, MatnTuri::chiroyli);
  bandmi_ = true;
  const int token = ++oqimToken_;
  amalNomi_ = amal.nom;
  // The result streams into the text: the keyboard on the buttons disabled now goes there.
  handOver(yaxshilashTugma_, matnView_);
  handOver(tarjimaTugma_, matnView_);
  tugmalarniYangila();
  progressniKorsat(true);
  // A running file job keeps the bar and the status; its progress goes on writing them.
  if (!ish_) {
    progressBar_->setRange(0, 0);
    holatYozuvi_->setText(QString::fromStdString(amal.nom + "…"));
  }
  natijaniKorsat(amal.id, "");

  QPointer<StudiyaVC> men(this);
  const std::string id = joriy_->id;
  auto sahifadami = [men, token, id] { return men && token == men->oqimToken_ && men->joriy_ && men->joriy_->id == id; };
  auto vazifa = muhit_.amalBajar(
      amal, matn,
      [men, sahifadami](std::string parcha) {
        if (sahifadami()) men->natijagaQosh(std::move(parcha));
      },
      [men, ombor = muhit_.ombor, id, amalId = amal.id, xato = resultFailureReporter(id, amal.nom)](std::string natija) {
        // Stored with the document it started on, whatever the page shows now; off the main thread,
        // since an answer may be tens of megabytes.
        if (!natija.empty()) ombor->saveResultInBackground(id, amalId, std::move(natija), xato);
        if (men) men->ishTugadi();
      },
      [men, sahifadami](const Error<AmalXatosi>& x) {
        if (!men) return;
        men->ishTugadi();
        if (!sahifadami()) return;
        men->matnniOqi(MatnTuri::chiroyli);
        men->ogohlantir("Xato", QString::fromStdString(x.text));
      });
  // A runner that refused at once has already ended the run.
  if (bandmi_) amalTask_ = std::move(vazifa);
}

void StudiyaVC::ishTugadi() {
  bandmi_ = false;
  amalTask_.reset();
  if (!ish_) {
    progressBar_->setRange(0, 1000);
    progressniYashir();
  }
  tugmalarniYangila();
}

QMenu* StudiyaVC::tarjimaMenyusi() {
  auto* m = new QMenu(this);
  m->setAttribute(Qt::WA_DeleteOnClose);
  for (const Til& til : tarjimaTillari(muhit_.tarjimaMaqsadi())) {
    QAction* a = m->addAction(QString::fromStdString(til.nom()));
    a->setData(QString::fromStdString(til.nllb()));
    connect(a, &QAction::triggered, this, [this, a] {
      if (auto til = Til::topilsin(a->data().toString().toStdString())) tarjimagaUzat(*til);
    });
  }
  m->addSeparator();
  m->addAction("Boshqa til…", this, [this] { tarjimagaUzat(std::nullopt); });
  return m;
}

void StudiyaVC::tarjimagaUzat(std::optional<Til> til) {
  const std::string matn = matnView_->toPlainText().toStdString();
  if (StudiyaQoidalari::boshmi(matn)) return;
  if (onTarjima) onTarjima(matn, std::move(til));
}

}  // namespace zarvo
