#include "ui/diktovka/diktovka_vc.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include "ui/vidjetlar/xabar_oynasi.h"
#include "ui/vidjetlar/zarvo_uslub.h"
#include "ui/vidjetlar/vaqt_format.h"
#include "ui/vidjetlar/hover_quti.h"
#include "ui/diktovka/ruxsat_banneri.h"
#include "ui/diktovka/yozish_kartasi.h"

namespace zarvo {
namespace {

constexpr double kRuxsatSorovi = 2.0;
constexpr double kNusxaQaytishi = 1.5;

// A one-line label that cuts its text with an ellipsis at the end when it does not fit, and gives
// way before its neighbours.
class KesilganYozuv final : public QLabel {
 public:
  KesilganYozuv(const QString& matn, const QFont& shrift, const QColor& rang) : QLabel(matn) {
    setFont(shrift);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, rang);
    setPalette(pal);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()), fontMetrics().height()}; }
  // The text as it is drawn at the present width.
  QString korinadigan() const {
    QString birQator = text();
    birQator.replace('\n', ' ');
    return fontMetrics().elidedText(birQator, Qt::ElideRight, width());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, korinadigan());
  }
};

// Holds a button's pending title revert; it goes with the button.
class QaytishTaymeri final : public QObject {
 public:
  using QObject::QObject;
  std::unique_ptr<Taymer> taymer;
};

// The scroll area of the list: a secondary click anywhere in it opens the section's menu for the
// row under the pointer.
class Royxat final : public QScrollArea {
 public:
  explicit Royxat(std::function<void(QPoint)> menyuSorovi) : menyuSorovi_(std::move(menyuSorovi)) {
    // Tab goes to the rows' buttons, which scroll into view, not to the list, which shows no focus.
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override {
    menyuSorovi_(viewport()->mapFrom(this, e->pos()));
    e->accept();
  }

 private:
  std::function<void(QPoint)> menyuSorovi_;
};

QHBoxLayout* chetli(QWidget* w, int chap, int ong, Qt::Alignment tekis = {}) {
  auto* l = new QHBoxLayout;
  l->setContentsMargins(chap, 0, ong, 0);
  l->addWidget(w, 0, tekis);
  return l;
}

}  // namespace

DiktovkaVC::DiktovkaVC(DiktovkaTarixi& tarix, Ruxsatlar& ruxsatlar, Rejalashtiruvchi rejalar, const Clock& soat,
                       QWidget* ota)
    : DiktovkaBolimi(ota), tarix_(tarix), ruxsatlar_(ruxsatlar), rejalar_(std::move(rejalar)), soat_(soat) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, U::oq);
  setPalette(pal);

  banner_ = new RuxsatBanneri;
  banner_->onRuxsat = [this] {
    // Nothing waits for the settings program: the poll hides the strip once an input appears.
    if (banner_->sozlamalarniOchadi() && tovushSozlamalari && tovushSozlamalari()) return;
    ruxsatSora();
  };
  karta_ = new YozishKartasi(rejalar_, soat_);
  karta_->setHotkeyMatni(hotkeyMatni_);
  karta_->onBos = [this] {
    if (onDiktovka) onDiktovka();
  };
  QLabel* sarlavha = U::bolimSarlavhasi("Oxirgi yozuvlar");

  royxat_ = new Royxat([this](QPoint nuqta) {
    QMenu* m = menyu(qatorOstida(nuqta));
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->popup(royxat_->viewport()->mapToGlobal(nuqta));
  });
  royxat_->setFrameShape(QFrame::NoFrame);
  royxat_->setWidgetResizable(true);
  royxat_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  royxat_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  royxat_->viewport()->setAutoFillBackground(false);
  qatorlarQuti_ = new QWidget;
  qatorlarQuti_->setAutoFillBackground(false);
  qatorlarTartibi_ = new QVBoxLayout(qatorlarQuti_);
  qatorlarTartibi_->setContentsMargins(0, 0, 0, 0);
  qatorlarTartibi_->setSpacing(8);
  qatorlarTartibi_->addStretch(1);
  royxat_->setWidget(qatorlarQuti_);

  bosYozuv_ = U::yozuv("Hali hech narsa yozilmagan", 15, QFont::Normal, U::matn3);
  bosYozuv_->setAlignment(Qt::AlignCenter);
  bosYozuv_->setAttribute(Qt::WA_TransparentForMouseEvents);
  bosYozuv_->hide();
  // The empty-list text lies over the list, 32 px below its top, centred.
  auto* ustma = new QGridLayout;
  ustma->setContentsMargins(24, 0, 24, 0);
  ustma->addWidget(royxat_, 0, 0);
  auto* bosJoy = new QVBoxLayout;
  bosJoy->setContentsMargins(0, 32, 0, 0);
  bosJoy->addWidget(bosYozuv_, 0, Qt::AlignHCenter | Qt::AlignTop);
  bosJoy->addStretch(1);
  ustma->addLayout(bosJoy, 0, 0);

  asos_ = new QVBoxLayout(this);
  asos_->setContentsMargins(0, 0, 0, 24);
  asos_->setSpacing(0);
  bannerTepa_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  asos_->addItem(bannerTepa_);
  asos_->addLayout(chetli(banner_, 20, 20));
  asos_->addSpacing(22);
  asos_->addLayout(chetli(karta_, 24, 24));
  asos_->addSpacing(26);
  asos_->addLayout(chetli(sarlavha, 24, 24, Qt::AlignLeft));
  asos_->addSpacing(12);
  asos_->addLayout(ustma, 1);
  // Hidden until the first answer about the permissions says it is needed, so that a desktop where
  // everything works never sees it flash.
  banner_->hide();
}

DiktovkaVC::~DiktovkaVC() = default;

void DiktovkaVC::hotkeyMatniniOrnat(const std::string& matn) {
  hotkeyMatni_ = matn;
  karta_->setHotkeyMatni(matn);
}

void DiktovkaVC::holatniOzgartir(bool yozilyapti) { karta_->setYozilyapti(yozilyapti); }

void DiktovkaVC::yozuvQoshildi(const DiktovkaYozuvi& yozuv) {
  yozuvlar_.insert(yozuvlar_.begin(), yozuv);
  qatorlarTartibi_->insertWidget(0, qatorYasa(yozuv));
  // The store kept its newest `chegara`: so does the list.
  if (yozuvlar_.size() > DiktovkaTarixi::chegara) {
    yozuvlar_.pop_back();
    QLayoutItem* eski = qatorlarTartibi_->takeAt(int(yozuvlar_.size()));
    delete eski->widget();
    delete eski;
  }
  bosYozuv_->setVisible(false);
}

void DiktovkaVC::showEvent(QShowEvent* e) {
  DiktovkaBolimi::showEvent(e);
  yangila();
  ruxsatniYangila();
  ruxsatTimer_ = rejalar_(kRuxsatSorovi, true, [this] { ruxsatniYangila(); });
}

void DiktovkaVC::hideEvent(QHideEvent* e) {
  DiktovkaBolimi::hideEvent(e);
  ruxsatTimer_.reset();
}

void DiktovkaVC::yangila() {
  yozuvlar_ = tarix_.oqi();
  while (qatorlarTartibi_->count() > 1) {
    QLayoutItem* eski = qatorlarTartibi_->takeAt(0);
    delete eski->widget();
    delete eski;
  }
  for (int i = 0; i < int(yozuvlar_.size()); ++i) qatorlarTartibi_->insertWidget(i, qatorYasa(yozuvlar_[i]));
  bosYozuv_->setVisible(yozuvlar_.empty());
}

std::vector<HoverQuti*> DiktovkaVC::qatorlar() const {
  std::vector<HoverQuti*> r;
  for (int i = 0; i < qatorlarTartibi_->count(); ++i) {
    if (auto* q = qobject_cast<HoverQuti*>(qatorlarTartibi_->itemAt(i)->widget())) r.push_back(q);
  }
  return r;
}

int DiktovkaVC::qatorOstida(QPoint nuqta) const {
  QPoint ichida = qatorlarQuti_->mapFrom(royxat_->viewport(), nuqta);
  auto r = qatorlar();
  for (int i = 0; i < int(r.size()); ++i) {
    if (r[i]->geometry().contains(ichida)) return i;
  }
  return -1;
}

HoverQuti* DiktovkaVC::qatorYasa(const DiktovkaYozuvi& y) {
  auto* q = new HoverQuti;
  q->setRadius(U::radiusQator);
  q->setChet(U::qatorChiziq, 1);
  q->setHoverFon(U::qatorHover);
  q->setFixedHeight(64);

  auto* matn = new KesilganYozuv(QString::fromStdString(y.matn), U::f(16), U::matn);
  matn->setObjectName("matn");
  auto* vaqt = U::yozuv(QString::fromStdString(VaqtFormat::nisbiy(y.sana, soat_.wall())), 13, QFont::Normal, U::matn3);
  vaqt->setObjectName("vaqt");
  FonliTugma* tugma = U::ikkilamchiTugma("Nusxa");
  QPointer<FonliTugma> t(tugma);
  // Rows move down as new entries come in: the row's place is looked up at the click.
  QObject::connect(tugma, &QPushButton::clicked, q, [this, q, t] { nusxaBosildi(qatorlarTartibi_->indexOf(q), t); });

  auto* ustun = new QVBoxLayout;
  ustun->setContentsMargins(0, 13, 0, 0);
  ustun->setSpacing(3);
  ustun->addWidget(matn);
  ustun->addWidget(vaqt);
  ustun->addStretch(1);
  auto* l = new QHBoxLayout(q);
  l->setContentsMargins(15, 0, 15, 0);
  l->setSpacing(14);
  l->addLayout(ustun, 1);
  l->addWidget(tugma, 0, Qt::AlignVCenter);
  return q;
}

void DiktovkaVC::nusxaBosildi(int qator, FonliTugma* tugma) {
  if (qator < 0 || qator >= int(yozuvlar_.size()) || !tugma) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(yozuvlar_[qator].matn));
  tugma->matnniAlmashtir("Nusxa olindi");
  // A new press restarts the wait; the revert dies with the button when the list is rebuilt.
  auto* qaytish = tugma->findChild<QaytishTaymeri*>(QString(), Qt::FindDirectChildrenOnly);
  if (!qaytish) qaytish = new QaytishTaymeri(tugma);
  qaytish->taymer = rejalar_(kNusxaQaytishi, false, [tugma] { tugma->matnniAlmashtir("Nusxa"); });
}

QMenu* DiktovkaVC::menyu(int qator) {
  auto* m = new QMenu(this);
  QObject::connect(m->addAction("Nusxa olish"), &QAction::triggered, this, [this, qator] { menyuNusxa(qator); });
  QObject::connect(m->addAction("Oʻchirish"), &QAction::triggered, this, [this, qator] { menyuOchir(qator); });
  m->addSeparator();
  QObject::connect(m->addAction("Tarixni tozalash…"), &QAction::triggered, this, [this] { menyuTozala(); });
  return m;
}

void DiktovkaVC::menyuNusxa(int qator) {
  if (qator < 0 || qator >= int(yozuvlar_.size())) return;
  QGuiApplication::clipboard()->setText(QString::fromStdString(yozuvlar_[qator].matn));
}

void DiktovkaVC::menyuOchir(int qator) {
  if (qator < 0 || qator >= int(yozuvlar_.size())) return;
  tarix_.ochir(yozuvlar_[qator].id);
  yangila();
}

void DiktovkaVC::menyuTozala() {
  if (tasdiq_) {
    tasdiq_->raise();
    return;
  }
  Xabar x;
  x.tur = Xabar::Tur::ogohlantirish;
  x.sarlavha = "Tarixni tozalash";
  x.matn = "Tarixni tozalash";
  x.izoh = "Barcha yozuvlar oʻchiriladi. Bu amalni qaytarib boʻlmaydi.";
  x.tasdiq = "Tozalash";
  x.xavfli = true;
  QPointer<DiktovkaVC> ozi(this);
  tasdiq_ = xabarOch(x, this, [ozi](bool tozalansin) {
    if (!ozi || !tozalansin) return;
    ozi->tarix_.tozala();
    ozi->yangila();
  });
}

void DiktovkaVC::ruxsatniYangila() {
  if (auto h = ruxsatlar_.holat()) bannerniKorsat(*h);
  QPointer<DiktovkaVC> ozi(this);
  ruxsatlar_.yangila([ozi](const RuxsatHolati& h) {
    if (ozi) ozi->bannerniKorsat(h);
  });
}

void DiktovkaVC::bannerniKorsat(const RuxsatHolati& h) {
  const bool kerak = !h.hammasi();
  if (kerak) banner_->holatniKorsat(h, bool(tovushSozlamalari));
  if (kerak == bannerKorinadi_) return;
  bannerKorinadi_ = kerak;
  banner_->setVisible(kerak);
  bannerTepa_->changeSize(0, kerak ? 16 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  asos_->invalidate();
}

void DiktovkaVC::ruxsatSora() {
  // Nothing can be granted from here: ask again, and say what the user can do about what is missing.
  QPointer<DiktovkaVC> ozi(this);
  ruxsatlar_.yangila([ozi](const RuxsatHolati& h) {
    if (!ozi) return;
    ozi->bannerniKorsat(h);
    if (h.hammasi()) return;
    if (ozi->yordam_) ozi->yordam_->close();
    Xabar x;
    x.sarlavha = "Mikrofon va matn yozish";
    x.matn = QString::fromStdString(yordam(h));
    ozi->yordam_ = xabarOch(x, ozi);
  });
}

}  // namespace zarvo
