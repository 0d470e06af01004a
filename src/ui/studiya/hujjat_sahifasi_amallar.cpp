// The document page's AI actions and the hand-over of its text to translation.
#include <QMenu>
#include <QPointer>
#include <QTextEdit>
#include <algorithm>

#include "ui/vidjetlar/focus_handover.h"
#include "ui/vidjetlar/zarvo_uslub.h"
#include "studio/studiya_qoidalari.h"
#include "ui/studiya/hujjat_sahifasi.h"
#include "ui/studiya/text_mirror.h"

namespace zarvo {

// An unknown code gives no language and qosh skips it, so the list then starts with Russian. With
// nothing stored the result is Russian, English, Turkish; with "tur_Latn" stored it is Turkish,
// Russian, English, because the last qosh finds Turkish already listed.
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

// Needs the buttons to exist, since the closing call sets their first state. The observer holds
// the page weakly, so a notification that finds it gone does nothing.
void HujjatSahifasi::amallarniUlash() {
  QPointer<HujjatSahifasi> men(this);
  llmKuzatuvi_ = NotificationCenter::shared().observe(llmSozlamaSaqlandi, [men] {
    if (men) men->tugmalarniYangila();
  });
  tugmalarniYangila();
}

// The document is opened first because amalniBajar works on joriy_. If an earlier run is still
// going, amalniBajar returns at once and the new document is only shown.
void HujjatSahifasi::yangiHujjat(const Hujjat& h) {
  hujjatniOch(h);
  if (!q_.aiSozlangan()) return;
  const auto& hammasi = amallar();
  auto it = std::find_if(hammasi.begin(), hammasi.end(), [](const Amal& a) { return a.id == "tozalash"; });
  if (it != hammasi.end()) amalniBajar(*it);
}

void HujjatSahifasi::hujjatniOch(const Hujjat& h) {
  actions_.sahifaAlmashdi();
  joriy_ = h;
  korinayotgan_ = MatnTuri::chiroyli;
  faylNomi_->setText(QString::fromStdString(h.manbaNomi));
  // matnniOqi is told only which text to show, so joriy_ must name the new document by now.
  matnniOqi(MatnTuri::chiroyli);
  tugmalarniYangila();
}

void HujjatSahifasi::amalniBekorQil() { actions_.bekorQil(); }

// Visibility follows the settings alone; being enabled needs an open document and no run. Nothing
// here watches actions_, so whoever starts or ends a run has to call this.
void HujjatSahifasi::tugmalarniYangila() {
  yaxshilashTugma_->setVisible(q_.aiSozlangan());
  const bool ochiq = joriy_.has_value() && !actions_.band();
  yaxshilashTugma_->setEnabled(ochiq);
  tarjimaTugma_->setEnabled(ochiq);
}

// popup returns without waiting for a choice, and the menu then deletes itself on closing. It
// opens 6 px below the button's lower edge.
void HujjatSahifasi::menyuniOch(QMenu* menyu, QWidget* tugma) {
  menyu->popup(tugma->mapToGlobal(QPoint(0, tugma->height() + 6)));
}

// Each entry carries only the action's id and looks the action up again when chosen, so no
// reference into the list is held while the menu is open. An id no longer found does nothing.
QMenu* HujjatSahifasi::amalMenyusi() {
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

void HujjatSahifasi::erkinBosildi() {
  auto sorov = q_.sorovSorash(this);
  if (!sorov) return;
  // The check for empty comes after the cut, so an instruction with nothing left of it starts no
  // run.
  const std::string kesilgan = StudiyaQoidalari::sorovniKes(sorov->toStdString());
  if (kesilgan.empty()) return;
  amalniBajar(erkinAmal(kesilgan));
}

// Reads q_, so q_ must be set before this is called.
DocumentActions::Qismlari HujjatSahifasi::amalQismlari() {
  DocumentActions::Qismlari q;
  q.bajar = q_.amalBajar;
  q.ombor = q_.ombor;
  q.bolak = [this](std::string parcha) { natijagaQosh(std::move(parcha)); };
  q.tugadi = [this] { amalTugadi(); };
  q.xato = [this](const Error<AmalXatosi>& x) {
    // The cleaned text replaces the partly streamed result before the alert opens, so the page
    // behind the alert already shows the document.
    matnniOqi(MatnTuri::chiroyli);
    ogohlantir("Xato", QString::fromStdString(x.text));
  };
  q.saqlanmadi = [this](const std::string& id, const std::string& amalNomi, const Error<OmborXatosi>& sabab) {
    natijaYozilmadi(id, amalNomi, sabab);
  };
  return q;
}

void HujjatSahifasi::amalniBajar(const Amal& amal) {
  if (actions_.band() || !joriy_) return;
  // The page holds the cleaned text while it shows it; otherwise the store gives it, with an edit
  // not yet on disk.
  const MatnTuri* korinayotgan = std::get_if<MatnTuri>(&korinayotgan_);
  // Taken before natijaniKorsat below empties the page; read later, the action would get the empty
  // result as its input.
  const std::string matn = korinayotgan && *korinayotgan == MatnTuri::chiroyli
                               ? textMirror_->utf8()
                               : q_.ombor->matnOqi(joriy_->id, MatnTuri::chiroyli);
  // The result streams into the text, named for it before the keyboard on the buttons disabled
  // below goes there.
  natijaniKorsat(amal, "");
  handOver(yaxshilashTugma_, matnView_);
  handOver(tarjimaTugma_, matnView_);
  q_.amalBoshlandi(amal.nom);
  // Started last: a runner that refuses at once ends the run, restoring the page, before this returns.
  actions_.boshla(amal, joriy_->id, matn);
  // band() can be true only after boshla, so the buttons are disabled here. If the run was refused
  // at once, the same call leaves them enabled.
  tugmalarniYangila();
}

void HujjatSahifasi::amalTugadi() {
  q_.amalTugadi();
  tugmalarniYangila();
}

QMenu* HujjatSahifasi::tarjimaMenyusi() {
  auto* m = new QMenu(this);
  m->setAttribute(Qt::WA_DeleteOnClose);
  for (const Til& til : tarjimaTillari(q_.tarjimaMaqsadi())) {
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

// Hands over whatever the page shows: cleaned text, raw text or an action's result. A blank text
// goes nowhere, without a message.
void HujjatSahifasi::tarjimagaUzat(std::optional<Til> til) {
  const std::string matn = textMirror_->utf8();
  if (StudiyaQoidalari::boshmi(matn)) return;
  q_.tarjimaga(matn, std::move(til));
}

}  // namespace zarvo
