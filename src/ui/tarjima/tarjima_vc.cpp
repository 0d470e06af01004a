#include "ui/tarjima/tarjima_vc.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/bos_joylar.h"
#include "translation/tarjima_model.h"
#include "ui/vidjetlar/focus_handover.h"
#include "ui/vidjetlar/zarvo_uslub.h"

namespace zarvo {

namespace {

constexpr int kBarQadami = 1000;  // the bar's range stands for 0…1
constexpr const char* kTarjimaNomi = "Matnni tarjima qilish";  // the translate button, for screen readers

// A box with a rounded, bordered background; with the focus ring while the widget it frames has
// the focus.
class Quti final : public QWidget {
 public:
  Quti(const QColor& fon, const QColor& chet, int radius, QWidget* ota = nullptr)
      : QWidget(ota), fon_(fon), chet_(chet), radius_(radius) {}

  QWidget* ichki = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(chet_, 1));
    p.setBrush(fon_);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    if (ichki && ichki->hasFocus()) U::fokusHalqasi(p, rect(), radius_);
  }

 private:
  const QColor fon_;
  const QColor chet_;
  const int radius_;
};

// A plain-text view without a background of its own, its text 15 px in and 10 px down from the
// pane's edge. Tab leaves it, as it does any short field.
class MatnView final : public QTextEdit {
 public:
  MatnView() {
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(false);
    setFont(U::f(15));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, U::matn);
    setPalette(pal);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(10);
    setViewportMargins(5, 0, 0, 0);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(true);
  }

 protected:
  // The pane around the view draws the focus ring.
  void focusInEvent(QFocusEvent* e) override {
    QTextEdit::focusInEvent(e);
    parentWidget()->update();
  }
  void focusOutEvent(QFocusEvent* e) override {
    QTextEdit::focusOutEvent(e);
    parentWidget()->update();
  }
};

// One pane around a text view: editable with undo, or read-only on the field colour.
QWidget* matnMaydoni(QTextEdit* view, bool oqishUchun) {
  auto* quti = new Quti(oqishUchun ? U::maydonFon : U::oq, U::tugmaChet, U::radiusKichik);
  quti->setMinimumHeight(150);
  view->setReadOnly(oqishUchun);
  view->setUndoRedoEnabled(!oqishUchun);
  // The result is read and copied from the keyboard too.
  if (oqishUchun) view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  quti->ichki = view;
  auto* l = new QVBoxLayout(quti);
  l->setContentsMargins(1, 1, 1, 1);
  l->addWidget(view);
  return quti;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

int tilOrni(const Til& til) {
  const auto& hammasi = Til::hammasi();
  for (std::size_t i = 0; i < hammasi.size(); ++i)
    if (hammasi[i] == til) return int(i);
  return -1;
}

void tanla(QComboBox* quti, const Til& til) {
  if (const int i = tilOrni(til); i >= 0) quti->setCurrentIndex(i);
  quti->setEditText(q(til.nom()));
}

bool boshmi(const QString& matn) { return matn.trimmed().isEmpty(); }

}  // namespace

std::vector<std::string> TarjimaVC::Qismlari::bosJoylar() const {
  return bosJoylariniTop(*this, joy("tarjimon", tarjimon), joy("modelTayyor", modelTayyor), joy("sozlama", sozlama));
}

TarjimaVC::TarjimaVC(Qismlari qismlar, QWidget* ota)
    : TarjimaBolimi(ota),
      q_(toliq("TarjimaVC::Qismlari", std::move(qismlar))),
      manbaTil_(new QComboBox),
      maqsadTil_(new QComboBox),
      manbaView_(new MatnView),
      natijaView_(new MatnView),
      jarayonBar_(new QProgressBar),
      jarayonYozuv_(U::yozuv("", 13, QFont::Normal, U::matn2)),
      joyYozuvi_(U::yozuv("Matnni shu yerga yozing…", 15, QFont::Normal, U::matn3)) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, U::oq);
  setPalette(pal);

  QHBoxLayout* tilQatori = tilQatoriniQur();

  manbaView_->setObjectName("manbaView");
  manbaView_->setAccessibleName("Tarjima qilinadigan matn");
  natijaView_->setObjectName("natijaView");
  natijaView_->setAccessibleName("Tarjima natijasi");
  QWidget* manbaPane = matnMaydoni(manbaView_, false);
  QWidget* natijaPane = matnMaydoni(natijaView_, true);
  connect(manbaView_, &QTextEdit::textChanged, this, [this] { kiritishHolatiniYangila(); });

  QHBoxLayout* pastkiQator = pastkiQatorniQur();
  banner_ = bannerniQur();

  auto* ildiz = new QVBoxLayout(this);
  ildiz->setContentsMargins(24, 24, 24, 24);
  ildiz->setSpacing(0);
  ildiz->addWidget(banner_);
  ildiz->addSpacing(16);
  ildiz->addLayout(tilQatori);
  ildiz->addSpacing(14);
  ildiz->addWidget(manbaPane, 1);
  ildiz->addSpacing(14);
  ildiz->addWidget(natijaPane, 1);
  ildiz->addSpacing(12);
  ildiz->addWidget(jarayonBar_);
  ildiz->addSpacing(12);
  ildiz->addLayout(pastkiQator);

  joyYozuvi_->setParent(manbaPane);
  joyYozuvi_->setAttribute(Qt::WA_TransparentForMouseEvents);
  joyYozuvi_->move(15, 12);
  joyYozuvi_->adjustSize();

  modelHolatiniYangila();
}

TarjimaVC::~TarjimaVC() = default;

// The two language boxes and the swap between them.
QHBoxLayout* TarjimaVC::tilQatoriniQur() {
  tilQutisiniQur(manbaTil_, manbaKalit, Til::uz);
  tilQutisiniQur(maqsadTil_, maqsadKalit, Til::ru);
  // The boxes and panes have no label beside them: a screen reader says what each is. A language
  // box is read by the label it is the buddy of (its own name is the language it shows), here one
  // that is never shown; its editor, a text field of its own, is named the same.
  for (auto [quti, nom] : {std::pair{manbaTil_, "Qaysi tildan"}, std::pair{maqsadTil_, "Qaysi tilga"}}) {
    auto* yorliq = new QLabel(nom, this);
    yorliq->hide();
    yorliq->setBuddy(quti);
    quti->lineEdit()->setAccessibleName(nom);
  }

  auto* almashtir = U::ikkilamchiTugma("⇄", [this] { tillarniAlmashtir(); }, 30, 16);
  almashtir->setAccessibleName("Tillarni almashtirish");
  auto* tilQatori = new QHBoxLayout;
  tilQatori->setSpacing(10);
  tilQatori->addWidget(manbaTil_, 0, Qt::AlignVCenter);
  tilQatori->addWidget(almashtir, 0, Qt::AlignVCenter);
  tilQatori->addWidget(maqsadTil_, 0, Qt::AlignVCenter);
  tilQatori->addStretch(1);

  return tilQatori;
}

// The progress under the panes, its words, and the buttons.
QHBoxLayout* TarjimaVC::pastkiQatorniQur() {
  nusxaTugma_ = U::ikkilamchiTugma("Nusxa olish", [this] { nusxaOl(); });
  nusxaTugma_->setEnabled(false);
  tarjimaTugma_ = U::asosiyTugma("Tarjima", [this] { tarjimaBosildi(); });
  // The section's own switch is "Tarjima" too: the button is read by what it does.
  tarjimaTugma_->setAccessibleName(kTarjimaNomi);

  jarayonBar_->setRange(0, kBarQadami);
  jarayonBar_->setTextVisible(false);
  jarayonBar_->setFixedHeight(6);
  jarayonBar_->setStyleSheet(QString("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                                     "QProgressBar::chunk { border-radius: 3px; background: %2; }")
                                 .arg(U::ajratgich.name(), U::kok.name()));
  QSizePolicy barSiyosati = jarayonBar_->sizePolicy();
  barSiyosati.setRetainSizeWhenHidden(true);
  jarayonBar_->setSizePolicy(barSiyosati);
  jarayonBar_->hide();

  jarayonYozuv_->setWordWrap(true);
  auto* pastkiQator = new QHBoxLayout;
  pastkiQator->setSpacing(12);
  pastkiQator->addWidget(jarayonYozuv_, 1);
  pastkiQator->addWidget(nusxaTugma_);
  pastkiQator->addWidget(tarjimaTugma_);

  return pastkiQator;
}

void TarjimaVC::hideEvent(QHideEvent* e) {
  TarjimaBolimi::hideEvent(e);
  q_.tarjimon->bolimYashirildi();
}

void TarjimaVC::tilQutisiniQur(QComboBox* quti, const char* kalit, const Til& standart) {
  QStringList nomlar;
  for (const Til& t : Til::hammasi()) nomlar << q(t.nom());
  quti->clear();
  quti->addItems(nomlar);
  quti->setEditable(true);
  quti->setInsertPolicy(QComboBox::NoInsert);
  quti->setMaxVisibleItems(12);
  quti->setFont(U::f(14));
  quti->setFixedWidth(200);
  // A row picked from the list: stored once the box has taken the choice in.
  connect(quti, &QComboBox::activated, this, [this] { QTimer::singleShot(0, this, [this] { tilOzgardi(); }); });
  connect(quti->lineEdit(), &QLineEdit::editingFinished, this, [this] { tilOzgardi(); });

  std::optional<Til> saqlangan;
  if (std::optional<std::string> kod = q_.sozlama->text(kalit)) saqlangan = Til::topilsin(*kod);
  tanla(quti, saqlangan.value_or(standart));
}

QWidget* TarjimaVC::bannerniQur() {
  auto* b = new Quti(U::bannerFon, U::bannerChet, 10);
  b->setMinimumHeight(68);
  auto* belgi = U::yozuv("⬇️", 20);
  belgi->setAccessibleName("Yuklash");  // a screen reader hears a word, not the arrow's name
  auto* matn = U::yozuv(QString("Tarjima uchun model kerak (%1). Bir marta yuklanadi, keyin internetsiz ishlaydi.")
                            .arg(TarjimaModel::yuklashHajmi),
                        15, QFont::Normal, U::bannerMatn);
  matn->setWordWrap(true);
  matn->setMaximumHeight(2 * matn->fontMetrics().lineSpacing());
  matn->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* tugma = U::asosiyTugma("Yuklab olish", [this] { modelniYukla(); }, 40, 15);
  tugma->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // A screen reader on the button hears why it is there.
  tugma->setAccessibleDescription(matn->text());

  auto* l = new QHBoxLayout(b);
  l->setContentsMargins(16, 0, 16, 0);
  l->setSpacing(14);
  l->addWidget(belgi, 0, Qt::AlignVCenter);
  l->addWidget(matn, 1, Qt::AlignVCenter);
  l->addWidget(tugma, 0, Qt::AlignVCenter);
  return b;
}

Til TarjimaVC::tilOl(const QComboBox* quti, const Til& standart) {
  const auto& hammasi = Til::hammasi();
  const std::string matn = quti->currentText().toStdString();
  for (const Til& t : hammasi)
    if (t.nom() == matn) return t;
  const int i = quti->currentIndex();
  if (i >= 0 && std::size_t(i) < hammasi.size()) return hammasi[std::size_t(i)];
  return standart;
}

void TarjimaVC::tilOzgardi() {
  q_.sozlama->setText(manbaKalit, tilOl(manbaTil_, Til::uz).nllb());
  q_.sozlama->setText(maqsadKalit, tilOl(maqsadTil_, Til::ru).nllb());
}

bool TarjimaVC::manbaBosh() const { return boshmi(manbaView_->toPlainText()); }

void TarjimaVC::modelHolatiniYangila() {
  const bool tayyor = q_.modelTayyor();
  banner_->setVisible(!tayyor);
  manbaTil_->setEnabled(tayyor);
  maqsadTil_->setEnabled(tayyor);
  manbaView_->setReadOnly(!tayyor);
  kiritishHolatiniYangila();
}

void TarjimaVC::kiritishHolatiniYangila() {
  const bool bosh = manbaBosh();
  const bool tayyor = q_.modelTayyor();
  joyYozuvi_->setVisible(bosh && tayyor);
  if (!ishHolati_) tarjimaTugma_->setEnabled(!bosh && tayyor);
}

void TarjimaVC::tarjimaBosildi() {
  if (ishHolati_) {
    q_.tarjimon->bekorQil();
    return;
  }
  if (manbaBosh()) return;
  if (!q_.modelTayyor()) {
    if (onModelKerak) onModelKerak();
    return;
  }
  ishHolati_ = true;
  tarjimaTugma_->matnniAlmashtir("Bekor qilish");
  tarjimaTugma_->setAccessibleName({});
  tarjimaTugma_->setEnabled(true);
  jarayonBar_->setValue(0);
  jarayonBar_->show();
  jarayonYozuv_->setText("Tayyorlanmoqda…");
  natijaView_->clear();
  nusxaTugma_->setEnabled(false);

  const std::uint64_t raqam = ++ishRaqami_;
  QPointer<TarjimaVC> w(this);
  q_.tarjimon->tarjimaQil(
      manbaView_->toPlainText().toStdString(), tilOl(manbaTil_, Til::uz), tilOl(maqsadTil_, Til::ru),
      [w, raqam](std::size_t k, std::size_t n) {
        if (w && w->ishRaqami_ == raqam) w->jarayonKeldi(k, n);
      },
      [w, raqam](TarjimaNatija natija) {
        if (w) w->tugadi(raqam, std::move(natija));
      });
}

void TarjimaVC::jarayonKeldi(std::size_t k, std::size_t n) {
  jarayonBar_->setValue(n == 0 ? 0 : int(double(k) / double(n) * kBarQadami));
  jarayonYozuv_->setText(QString("%1 / %2 jumla").arg(k).arg(n));
}

void TarjimaVC::tugadi(std::uint64_t raqam, TarjimaNatija natija) {
  ishHolati_ = false;
  tarjimaTugma_->matnniAlmashtir("Tarjima");
  tarjimaTugma_->setAccessibleName(kTarjimaNomi);
  jarayonBar_->hide();
  jarayonYozuv_->clear();
  kiritishHolatiniYangila();
  // A run left behind by a hand-over or a swap translated a text or a direction the panes no
  // longer show.
  if (raqam != ishRaqami_) return;
  if (!natija) {
    jarayonYozuv_->setText(q(natija.error().text));
    return;
  }
  const TarjimaNatijasi& tayyor = *natija;
  natijaView_->setPlainText(q(tayyor.matn));
  nusxaTugma_->setEnabled(!tayyor.matn.empty());
  jarayonYozuv_->setText(q(tayyor.ogohlantirish()));
}

void TarjimaVC::ishniEskirt() {
  if (!ishHolati_) return;
  ++ishRaqami_;
  q_.tarjimon->bekorQil();
}

void TarjimaVC::matnniQabulQil(const std::string& matn, std::optional<Til> maqsad) {
  const bool ishlayotgan = ishHolati_;
  ishniEskirt();
  manbaView_->setPlainText(q(matn));
  natijaView_->clear();
  nusxaTugma_->setEnabled(false);
  tanla(manbaTil_, Til::uz);
  if (maqsad) tanla(maqsadTil_, *maqsad);
  tilOzgardi();
  kiritishHolatiniYangila();
  // The person goes on where the translation comes, or, with no target given, at its language.
  QWidget* fokus = !maqsad && maqsadTil_->isEnabled() ? static_cast<QWidget*>(maqsadTil_) : natijaView_;
  fokus->setFocus(Qt::OtherFocusReason);
  if (!ishlayotgan && maqsad && q_.modelTayyor()) tarjimaBosildi();
}

void TarjimaVC::tillarniAlmashtir() {
  const Til manba = tilOl(manbaTil_, Til::uz);
  const Til maqsad = tilOl(maqsadTil_, Til::ru);
  ishniEskirt();
  tanla(manbaTil_, maqsad);
  tanla(maqsadTil_, manba);
  if (const QString natija = natijaView_->toPlainText(); !natija.isEmpty()) {
    const QString eski = manbaView_->toPlainText();
    manbaView_->setPlainText(natija);
    natijaView_->setPlainText(eski);
  }
  tilOzgardi();
  kiritishHolatiniYangila();
}

void TarjimaVC::nusxaOl() {
  QClipboard* c = QGuiApplication::clipboard();
  c->clear();
  c->setText(natijaView_->toPlainText());
}

void TarjimaVC::modelniYukla() {
  if (onModelKerak) onModelKerak();
}

}  // namespace zarvo
