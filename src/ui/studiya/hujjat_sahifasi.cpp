// The studio's document page: title and back link, the text, the notice line and the bottom bar;
// the text's reading, saving and notices.
#include "ui/studiya/hujjat_sahifasi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QKeyEvent>
#include <QTextEdit>
#include <QTextFrame>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/vidjetlar/zarvo_uslub.h"
#include "core/atomic_file.h"
#include "core/bos_joylar.h"
#include "core/main_queue.h"
#include "studio/studiya_qoidalari.h"
#include "ui/studiya/studiya_ichki.h"
#include "ui/studiya/studiya_vidjetlar.h"
#include "ui/studiya/text_mirror.h"
#include "ui/vidjetlar/bosiladigan_yozuv.h"

namespace zarvo {

namespace {

constexpr int kShrift = 17;

// Shown above an action's result, which typing cannot change.
constexpr const char* kNatijaIzohi =
    "Natija faqat oʻqish uchun. Uni oʻzgartirish uchun nusxa oling yoki «Saqlash…» bilan faylga yozing.";
constexpr const char* kOqibBolmadi = "Bu matn faylini oʻqib boʻlmadi. Fayl buzilmasligi uchun tahrir oʻchirilgan.";
const std::string kOzgarishlarSaqlanmadi = std::string("Oʻzgarishlar saqlanmadi. ") + kDiskkaSaqlanmadi;

// What the page's text view is called while it shows one of the document's own texts: the words of
// the context menu that shows it.
QString matnNomi(MatnTuri tur) {
  return tur == MatnTuri::chiroyli ? QStringLiteral("Tayyor matn") : QStringLiteral("Asl (tahrirsiz) matn");
}

QTextCharFormat matnFormati() {
  QTextCharFormat f;
  f.setFont(U::f(kShrift));
  f.setForeground(U::matn);
  return f;
}

// The page's look for the whole document: margins 28 × 24 that scroll with the text, line height
// 1.35 in every paragraph, the page font and colour also for what is typed next.
void sahifaKorinishi(QTextEdit* v) {
  QTextDocument* d = v->document();
  QTextFrameFormat ramka = d->rootFrame()->frameFormat();
  ramka.setLeftMargin(28);
  ramka.setRightMargin(28);
  ramka.setTopMargin(24);
  ramka.setBottomMargin(24);
  d->rootFrame()->setFrameFormat(ramka);
  QTextBlockFormat blok;
  blok.setLineHeight(135, QTextBlockFormat::ProportionalHeight);
  QTextCursor c(d);
  c.select(QTextCursor::Document);
  c.mergeBlockFormat(blok);
  c.mergeCharFormat(matnFormati());
  v->setCurrentCharFormat(matnFormati());
}

// The page's text view leaves dragged files to the section, which takes them as media; dropped as
// text they would land in the document as a path. Tab types a tab in the document; Ctrl+Tab and
// Ctrl+Shift+Tab move the focus on and back.
class SahifaMatni final : public QTextEdit {
 public:
  using QTextEdit::QTextEdit;

 protected:
  bool canInsertFromMimeData(const QMimeData* data) const override {
    return !DropView::birinchiURL(data) && QTextEdit::canInsertFromMimeData(data);
  }
  void keyPressEvent(QKeyEvent* e) override {
    const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
    if (!tab || !(e->modifiers() & Qt::ControlModifier)) {
      QTextEdit::keyPressEvent(e);
      return;
    }
    e->accept();
    // QTextEdit's own keeps the focus in an editable view that types tabs.
    QWidget::focusNextPrevChild(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
  }
};

}  // namespace

std::vector<std::string> HujjatSahifasi::Qismlari::bosJoylar() const {
  return bosJoylariniTop(*this, joy("ombor", ombor), joy("aiSozlangan", aiSozlangan), joy("amalBajar", amalBajar),
                         joy("ogohlantir", ogohlantir), joy("saqlashSorash", saqlashSorash),
                         joy("sorovSorash", sorovSorash), joy("tarjimaMaqsadi", tarjimaMaqsadi), joy("orqaga", orqaga),
                         joy("tarjimaga", tarjimaga), joy("amalBoshlandi", amalBoshlandi), joy("amalTugadi", amalTugadi));
}

HujjatSahifasi::HujjatSahifasi(Qismlari qismlar, QWidget* ota)
    : CutsChildrenFirst(ota),
      q_(toliq("HujjatSahifasi::Qismlari", std::move(qismlar))),
      actions_(amalQismlari()),
      saveFailures_(q_.ombor->soat()) {
  auto* q = new QVBoxLayout(this);
  q->setContentsMargins(0, 0, 0, 0);
  q->setSpacing(0);
  // The parts join the page in reading order, which Tab follows.
  q->addLayout(sarlavhaQatoriniQur());
  q->addWidget(chiziq(this));
  q->addWidget(izohniQur());
  q->addWidget(matnViewniQur(), 1);
  q->addWidget(pastkiQatorniQur());
  amallarniUlash();
}

// The store outlives the page and makes the writes handed to it before it goes.
HujjatSahifasi::~HujjatSahifasi() { tahrirniTopshir(); }

QLayout* HujjatSahifasi::sarlavhaQatoriniQur() {
  auto* orqaga = new BosiladiganYozuv("‹ Audio", U::kok, 16, QFont::Medium, this);
  orqaga->setObjectName("orqaga");
  // The sign shows the way back; a screen reader hears where it goes.
  orqaga->setAccessibleName("Audio roʻyxatiga qaytish");
  QPointer<HujjatSahifasi> men(this);
  orqaga->onBos = [men] {
    if (men) men->q_.orqaga();
  };
  faylNomi_ = new OrtasiQisqaYozuv(QString(), 16, QFont::DemiBold, U::matn, this);
  faylNomi_->setObjectName("faylNomi");
  auto* tepa = new QHBoxLayout;
  tepa->setContentsMargins(20, 14, 20, 14);
  tepa->setSpacing(12);
  tepa->addItem(orqaga->joyi(Qt::AlignVCenter));
  tepa->addWidget(faylNomi_, 1, Qt::AlignVCenter);
  return tepa;
}

QWidget* HujjatSahifasi::izohniQur() {
  ogohlantirish_ = U::yozuv(QString(), 13, QFont::Normal, U::bannerMatn, this);
  ogohlantirish_->setObjectName("ogohlantirish");
  ogohlantirish_->setWordWrap(true);
  ogohlantirish_->setContentsMargins(20, 8, 20, 8);
  fonBer(ogohlantirish_, U::bannerFon);
  ogohlantirish_->hide();
  return ogohlantirish_;
}

QWidget* HujjatSahifasi::matnViewniQur() {
  matnView_ = new SahifaMatni(this);
  matnView_->setObjectName("matnView");
  matnView_->setAccessibleName(matnNomi(MatnTuri::chiroyli));
  matnView_->setAcceptRichText(false);
  matnView_->setUndoRedoEnabled(true);
  matnView_->setFrameShape(QFrame::NoFrame);
  matnView_->setFont(U::f(kShrift));
  matnView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette pal = matnView_->palette();
  pal.setColor(QPalette::Base, U::oq);
  pal.setColor(QPalette::Text, U::matn);
  matnView_->setPalette(pal);
  matnView_->document()->setDocumentMargin(0);
  sahifaKorinishi(matnView_);
  matnView_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(matnView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& nuqta) {
    kontekstMenyusi()->popup(matnView_->viewport()->mapToGlobal(nuqta));
  });
  connect(matnView_, &QTextEdit::textChanged, this, [this] { matnOzgardi(); });
  textMirror_ = new TextMirror(matnView_->document());
  tahrirTaymeri_ = new QTimer(this);
  tahrirTaymeri_->setSingleShot(true);
  tahrirTaymeri_->setInterval(kTahrirKechikishiMs);
  connect(tahrirTaymeri_, &QTimer::timeout, this, &HujjatSahifasi::tahrirniTopshir);
  return matnView_;
}

QWidget* HujjatSahifasi::pastkiQatorniQur() {
  auto* bar = new QWidget(this);
  bar->setObjectName("pastkiPanel");
  fonBer(bar, U::maydonFon);
  bar->setFixedHeight(76);
  QPointer<HujjatSahifasi> men(this);
  auto* nusxa = U::asosiyTugma(
      "Nusxa olish",
      [men] {
        if (men) men->nusxaOl();
      },
      44, 16, bar);
  nusxa->setObjectName("nusxaTugma");
  auto* saqlash = U::ikkilamchiTugma(
      "Saqlash…",
      [men] {
        if (men) men->eksport();
      },
      44, 16, U::matn, bar);
  saqlash->setObjectName("saqlashTugma");
  tarjimaTugma_ = U::ikkilamchiTugma(
      "Tarjima qilish  ⌄",
      [men] {
        if (men) men->menyuniOch(men->tarjimaMenyusi(), men->tarjimaTugma_);
      },
      44, 16, U::matn, bar);
  tarjimaTugma_->setObjectName("tarjimaTugma");
  tarjimaTugma_->setAccessibleName("Tarjima qilish");
  yaxshilashTugma_ = U::ikkilamchiTugma(
      "Matnni yaxshilash  ⌄",
      [men] {
        if (men) men->menyuniOch(men->amalMenyusi(), men->yaxshilashTugma_);
      },
      44, 16, U::matn, bar);
  yaxshilashTugma_->setObjectName("yaxshilashTugma");
  yaxshilashTugma_->setAccessibleName("Matnni yaxshilash");

  auto* tugmalar = new QHBoxLayout;
  tugmalar->setContentsMargins(20, 0, 20, 0);
  tugmalar->setSpacing(10);
  tugmalar->addWidget(nusxa, 0, Qt::AlignVCenter);
  tugmalar->addWidget(saqlash, 0, Qt::AlignVCenter);
  tugmalar->addWidget(tarjimaTugma_, 0, Qt::AlignVCenter);
  tugmalar->addStretch(1);
  tugmalar->addSpacing(2);
  tugmalar->addWidget(yaxshilashTugma_, 0, Qt::AlignVCenter);
  auto* barQatlam = new QVBoxLayout(bar);
  barQatlam->setContentsMargins(0, 0, 0, 0);
  barQatlam->setSpacing(0);
  barQatlam->addWidget(chiziq(bar));
  barQatlam->addLayout(tugmalar, 1);
  return bar;
}

void HujjatSahifasi::ogohlantir(const QString& sarlavha, const QString& matn) {
  q_.ogohlantir(this, sarlavha, matn);
}

void HujjatSahifasi::yukla(const QString& matn) {
  // Streamed text not yet written belongs to the page that is being replaced.
  oqimQoldigi_.clear();
  oqimBoshi_ = 0;
  oqimDekoderi_.resetState();
  if (oqimTaymeri_) oqimTaymeri_->stop();
  oqimTahriri_.reset();
  yuklanmoqda_ = true;
  matnView_->setPlainText(matn);
  sahifaKorinishi(matnView_);
  matnView_->document()->clearUndoRedoStacks();
  yuklanmoqda_ = false;
}

void HujjatSahifasi::ogohlantirishniKorsat(const QString& matn) {
  ogohlantirish_->setText(matn);
  ogohlantirish_->setVisible(!matn.isEmpty());
}

void HujjatSahifasi::izohniYangila() {
  std::string izoh = joriy_ && saveFailures_.unsaved(joriy_->id) ? kOzgarishlarSaqlanmadi : std::string();
  const char* sahifaIzohi = oqishXatosi_ ? kOqibBolmadi : std::holds_alternative<AmalNatijasi>(korinayotgan_) ? kNatijaIzohi : "";
  if (*sahifaIzohi) izoh += (izoh.empty() ? "" : " ") + std::string(sahifaIzohi);
  ogohlantirishniKorsat(QString::fromStdString(izoh));
}

void HujjatSahifasi::matnniOqi(MatnTuri tur) {
  if (!joriy_) return;
  // Read back after the edit it may hold, which the store gives until it is on disk.
  tahrirniTopshir();
  korinayotgan_ = tur;
  matnView_->setAccessibleName(matnNomi(tur));
  auto matn = q_.ombor->matnOqiAniq(joriy_->id, tur);
  // A file that cannot be read is not an empty text: showing it editable would let the first
  // keystroke replace the whole transcript.
  oqishXatosi_ = !matn;
  yukla(matn ? QString::fromStdString(*matn) : QString());
  matnView_->setReadOnly(oqishXatosi_);
  izohniYangila();
}

void HujjatSahifasi::chiroyliniKorsat() {
  if (!joriy_) return;
  actions_.sahifaAlmashdi();
  matnniOqi(MatnTuri::chiroyli);
}

void HujjatSahifasi::xomniKorsat() {
  if (!joriy_) return;
  actions_.sahifaAlmashdi();
  matnniOqi(MatnTuri::xom);
}

void HujjatSahifasi::natijaniKorsat(const Amal& amal, const std::string& matn) {
  tahrirniTopshir();
  korinayotgan_ = AmalNatijasi{amal.id};
  matnView_->setAccessibleName(QString::fromStdString("«" + amal.nom + "» natijasi"));
  oqishXatosi_ = false;
  yukla(QString::fromStdString(matn));
  // The result is kept as the action gave it: what was typed into it would be lost without a word.
  matnView_->setReadOnly(true);
  matnView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  izohniYangila();
}

void HujjatSahifasi::natijagaQosh(std::string parcha) {
  if (parcha.empty()) return;
  // Copied, not moved: the piece was made on the runner's thread, whose allocator arena a backlog
  // held here for seconds would grow and then keep, free but resident, after the run.
  oqimQoldigi_.emplace_back(parcha.data(), parcha.size());
  if (!oqimTaymeri_) {
    oqimTaymeri_ = new QTimer(this);
    oqimTaymeri_->setSingleShot(true);
    oqimTaymeri_->setInterval(kOqimOraligiMs);
    connect(oqimTaymeri_, &QTimer::timeout, this, &HujjatSahifasi::oqimniChiqar);
  }
  if (!oqimTaymeri_->isActive()) oqimTaymeri_->start();
}

void HujjatSahifasi::oqimniChiqar() {
  // The document lays out inserted text at once: written in steps within a time budget, a large
  // backlog costs several turns of the loop, never one long stall.
  QElapsedTimer spent;
  spent.start();
  QTextDocument* doc = matnView_->document();
  yuklanmoqda_ = true;
  while (!oqimQoldigi_.empty() && !spent.hasExpired(kOqimVaqtiMs)) {
    // One step gathers up to kOqimQadamiBayt from the front pieces; the decoder keeps a character
    // cut between two steps for the next one.
    QString adim;
    for (std::size_t olingan = 0; olingan < kOqimQadamiBayt && !oqimQoldigi_.empty();) {
      const std::string& bolak = oqimQoldigi_.front();
      const std::size_t n = std::min(kOqimQadamiBayt - olingan, bolak.size() - oqimBoshi_);
      adim += oqimDekoderi_(QByteArrayView(bolak.data() + oqimBoshi_, static_cast<qsizetype>(n)));
      olingan += n;
      oqimBoshi_ += n;
      if (oqimBoshi_ == bolak.size()) {
        oqimQoldigi_.pop_front();
        oqimBoshi_ = 0;
      }
    }
    if (adim.isEmpty()) continue;
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    if (oqimTahriri_ && *oqimTahriri_ == doc->revision()) c.joinPreviousEditBlock();
    else c.beginEditBlock();
    c.insertText(adim, matnFormati());
    c.endEditBlock();
    oqimTahriri_ = doc->revision();
  }
  yuklanmoqda_ = false;
  if (!oqimQoldigi_.empty()) oqimTaymeri_->start();
  matnView_->verticalScrollBar()->setValue(matnView_->verticalScrollBar()->maximum());
}

void HujjatSahifasi::matnOzgardi() {
  if (yuklanmoqda_ || !joriy_ || oqishXatosi_) return;
  const MatnTuri* tur = std::get_if<MatnTuri>(&korinayotgan_);
  if (!tur) return;
  saqlanmaganTahrir_ = SaqlanmaganTahrir{joriy_->id, *tur};
  // Not restarted by the next keystroke: steady typing is saved as often as a pause would be.
  if (!tahrirTaymeri_->isActive()) tahrirTaymeri_->start();
}

void HujjatSahifasi::tahrirniTopshir() {
  tahrirTaymeri_->stop();
  if (!saqlanmaganTahrir_) return;
  SaqlanmaganTahrir edit = std::move(*saqlanmaganTahrir_);
  saqlanmaganTahrir_.reset();
  q_.ombor->matnniFondaSaqla(edit.id, edit.tur, textMirror_->utf8(), tahrirYozuviQoli(edit.id, edit.tur));
}

HujjatOmbori::YozuvQoli HujjatSahifasi::tahrirYozuviQoli(std::string id, MatnTuri tur) {
  return [tirik = tirik_.watch(), this, id = std::move(id), tur](const HujjatOmbori::Natija<void>& natija) {
    postToMain([tirik, this, id, tur, onDisk = natija.ok()] {
      if (tirik) tahrirYozildi(id, tur, onDisk);
    });
  };
}

void HujjatSahifasi::tahrirYozildi(const std::string& id, MatnTuri tur, bool onDisk) {
  saveFailures_.ended(id, tur, onDisk);
  const bool sahifada = joriy_ && joriy_->id == id && korinadimi();
  if (sahifada) izohniYangila();
  // Out of sight, each leaving of a document typed on a full disk fails again: one alert a minute
  // tells it without burying the window in them.
  if (!onDisk && !(sahifada && isVisible()) && saveFailures_.takeAlert(id))
    ogohlantir("Xato", QString::fromStdString(kOzgarishlarSaqlanmadi));
}

void HujjatSahifasi::natijaYozilmadi(const std::string& id, const std::string& natijaNomi,
                                    const Error<OmborXatosi>& sabab) {
  // A file-system failure is told in the user's words; a refused name by the store's own.
  std::string xabar = "«" + natijaNomi + "» natijasi saqlanmadi. " +
                      (sabab.kind == OmborXatosi::fayl ? std::string(kDiskkaSaqlanmadi) : sabab.text);
  if (!joriy_ || joriy_->id != id || !korinadimi()) {
    ogohlantir("Xato", QString::fromStdString(xabar));
    return;
  }
  if (std::holds_alternative<AmalNatijasi>(korinayotgan_)) xabar += std::string(" ") + kNatijaIzohi;
  ogohlantirishniKorsat(QString::fromStdString(xabar));
}

void HujjatSahifasi::eksport() {
  if (!joriy_) return;
  auto fayl = q_.saqlashSorash(this, QString::fromStdString(StudiyaQoidalari::eksportNomi(joriy_->manbaNomi)));
  if (!fayl) return;
  const WriteResult yozildi = writeUserFileAtomically(*fayl, textMirror_->utf8());
  if (!yozildi) ogohlantir("Xato", QString::fromStdString("Faylni saqlab boʻlmadi: " + yozildi.error().text));
}

void HujjatSahifasi::nusxaOl() { QApplication::clipboard()->setText(textMirror_->text()); }

QMenu* HujjatSahifasi::kontekstMenyusi() {
  auto* m = new QMenu(this);
  m->setAttribute(Qt::WA_DeleteOnClose);
  m->addAction(matnNomi(MatnTuri::chiroyli), this, [this] { chiroyliniKorsat(); });
  m->addAction(matnNomi(MatnTuri::xom), this, [this] { xomniKorsat(); });
  m->addSeparator();
  m->addAction("Nusxa olish", this, [this] { nusxaOl(); });
  return m;
}

}  // namespace zarvo
