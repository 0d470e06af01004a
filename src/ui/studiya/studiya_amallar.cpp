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
#include "ui/studiya/text_mirror.h"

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
  const bool ochiq = joriy_.has_value() && !actions_.band();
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

DocumentActions::Qismlari StudiyaVC::amalQismlari() {
  DocumentActions::Qismlari q;
  q.bajar = muhit_.amalBajar;
  q.ombor = muhit_.ombor;
  q.bolak = [this](std::string parcha) { natijagaQosh(std::move(parcha)); };
  q.tugadi = [this] { ishTugadi(); };
  q.xato = [this](const Error<AmalXatosi>& x) {
    matnniOqi(MatnTuri::chiroyli);
    ogohlantir("Xato", QString::fromStdString(x.text));
  };
  q.saqlanmadi = [this](const std::string& id, const std::string& amalNomi, const Error<OmborXatosi>& sabab) {
    reportResultFailure(id, amalNomi, sabab);
  };
  return q;
}

void StudiyaVC::amalniBajar(const Amal& amal) {
  if (actions_.band() || !joriy_) return;
  // The page holds the cleaned text while it shows it; otherwise the store gives it, with an edit
  // not yet on disk.
  const MatnTuri* korinayotgan = std::get_if<MatnTuri>(&korinayotgan_);
  const std::string matn = korinayotgan && *korinayotgan == MatnTuri::chiroyli
                               ? textMirror_->utf8()
                               : muhit_.ombor->matnOqi(joriy_->id, MatnTuri::chiroyli);
  // The result streams into the text, named for it before the keyboard on the buttons disabled
  // below goes there.
  natijaniKorsat(amal, "");
  handOver(yaxshilashTugma_, matnView_);
  handOver(tarjimaTugma_, matnView_);
  progressniKorsat(true);
  // A running file job keeps the bar and the status; its progress goes on writing them.
  if (!ish_) {
    progressBar_->setRange(0, 0);
    holatYozuvi_->setText(QString::fromStdString(amal.nom + "…"));
  }
  // Started last: a runner that refuses at once ends the run, restoring the page, before this returns.
  actions_.start(amal, joriy_->id, matn);
  tugmalarniYangila();
}

void StudiyaVC::ishTugadi() {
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
  const std::string matn = textMirror_->utf8();
  if (StudiyaQoidalari::boshmi(matn)) return;
  if (onTarjima) onTarjima(matn, std::move(til));
}

}  // namespace zarvo
