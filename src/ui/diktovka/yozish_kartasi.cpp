/*
 * Paints the card and keeps it in step with one recording flag. Presses from the mouse, the
 * keyboard and assistive technology meet in bos(), which only calls out; the owner answers through
 * setYozilyapti, and korinishniYangila then switches texts, visible widgets, both animations and
 * the timer together. The animations carry no state of their own: their ticks ask for repaints,
 * and the paint code computes the ring and the bars from the animation's present time. The hot-key
 * text takes a separate path, split into parts and rebuilt as keycap widgets.
 */
#include "ui/diktovka/yozish_kartasi.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/vidjetlar/zarvo_uslub.h"
#include "ui/vidjetlar/vaqt_format.h"
#include "ui/vidjetlar/tugma_erisimi.h"

namespace zarvo {
namespace {

// The painted circle takes no part in the layout, so its diameter and left offset also enter the
// layout's left margin.
constexpr int kDoira = 60;
constexpr int kChap = 20;
constexpr int kBalandlik = 92;
constexpr int kPulsMs = 1800;
// One swing of a bar up and back down, and the delay from one bar to the next.
constexpr int kTolqinMs = 900;
constexpr int kTolqinKechikishMs = 120;

void rangBer(QLabel* l, const QColor& rang) {
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, rang);
  l->setPalette(pal);
}

// The microphone symbol, white, about 18 × 26 around c: a capsule, the cradle around its lower
// half, the stem and the foot.
void mikrofonChiz(QPainter& p, QPointF c) {
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(c.x() - 5.5, c.y() - 13, 11, 17), 5.5, 5.5);
  QPen qalam(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap);
  p.setPen(qalam);
  p.setBrush(Qt::NoBrush);
  QRectF beshik(c.x() - 9, c.y() - 10, 18, 18);
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: starting
  // at 180° and spanning 180° gives the lower half, whose lowest point, c.y() + 8, is where the
  // stem begins.
  p.drawArc(beshik, 180 * 16, 180 * 16);
  p.drawLine(QPointF(c.x(), c.y() + 8), QPointF(c.x(), c.y() + 12));
  p.drawLine(QPointF(c.x() - 5, c.y() + 12.5), QPointF(c.x() + 5, c.y() + 12.5));
}

QAccessibleInterface* kartaFabrikasi(const QString&, QObject* o) {
  // A button named by the card's title, whose press is the card's own.
  if (auto* k = dynamic_cast<YozishKartasi*>(o))
    return new TugmaErisimi(k, {{}, [k] { return k->sarlavhaMatni(); }, [k] { k->bos(); }});
  // Null leaves the object to the other accessibility factories.
  return nullptr;
}

// A keycap: white, rounded, with a thin grey edge.
class Qopqoq final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(U::rang(0xDCDFE6), 1));
    p.setBrush(U::oq);
    // The half-pixel inset centres the 1 px edge on whole pixels, so it stays sharp and inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), U::radiusKichik, U::radiusKichik);
  }
};

}  // namespace

std::vector<std::string> klavishaQismlari(std::string_view hotkey) {
  std::vector<std::string> qismlar;
  while (!hotkey.empty()) {
    // Searching from the second character keeps a leading "+" as a key of its own.
    auto ayirgich = hotkey.find('+', 1);
    if (ayirgich == std::string_view::npos) {
      qismlar.emplace_back(hotkey);
      break;
    }
    qismlar.emplace_back(hotkey.substr(0, ayirgich));
    // "Ctrl++" is cut at index 4, leaving "+", which the next round stores whole. A text ending in
    // a single separator, "Ctrl+", leaves nothing and so adds no empty part.
    hotkey.remove_prefix(ayirgich + 1);
  }
  return qismlar;
}

TolqinView::TolqinView(QWidget* ota) : QWidget(ota) {
  setFixedSize(44, 34);
  animatsiya_.setStartValue(0.0);
  animatsiya_.setEndValue(1.0);
  animatsiya_.setDuration(kTolqinMs);
  animatsiya_.setLoopCount(-1);
  // The animated value itself is never read; its change is just the tick for a repaint, and ustun
  // works from the loop time.
  QObject::connect(&animatsiya_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void TolqinView::boshla() {
  // Starting a running animation has no effect, so it is stopped first to make the swing begin
  // again from time zero.
  animatsiya_.stop();
  animatsiya_.start();
  update();
}

void TolqinView::toxtat() {
  animatsiya_.stop();
  update();
}

QRectF TolqinView::ustun(int i) const {
  double h = balandliklar[i];
  if (faol()) {
    // Time is counted across loops. With the loop time alone, the delayed bars would fall back
    // below zero at each wrap and jump to full height.
    int otgan = animatsiya_.currentLoop() * kTolqinMs + animatsiya_.currentLoopTime() - i * kTolqinKechikishMs;
    // A bar keeps its full height until its turn comes.
    if (otgan >= 0) {
      double yarim = kTolqinMs / 2.0;
      double faza = std::fmod(otgan, double(kTolqinMs));
      double u = faza < yarim ? faza / yarim : (kTolqinMs - faza) / yarim;
      // Bar 2 (34 px) at 465 ms: otgan is 225, u is 0.5, the eased value 0.5, the factor 0.65, so
      // the bar is 22.1 px high, centred on the view's middle.
      h *= 0.3 + 0.7 * QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(u);
    }
  }
  return QRectF(i * 8, height() / 2.0 - h / 2, 4, h);
}

void TolqinView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(U::qizil);
  for (int i = 0; i < 6; ++i) p.drawRoundedRect(ustun(i), 2, 2);
}

YozishKartasi::YozishKartasi(Rejalashtiruvchi rejalar, const Clock& soat, QWidget* ota)
    : QWidget(ota), rejalar_(std::move(rejalar)), soat_(soat) {
  // A function-local static is initialised once, so further cards do not install the factory
  // again.
  static const bool fabrikaBor = (QAccessible::installFactory(kartaFabrikasi), true);
  (void)fabrikaBor;

  setFixedHeight(kBalandlik);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::TabFocus);

  sarlavha_ = U::yozuv("Bosing va gapiring", 20, QFont::DemiBold);
  izoh_ = U::yozuv("Matn siz turgan joyga oʻzi yoziladi", 14, QFont::Normal, U::matn2);
  auto* matnlar = new QVBoxLayout;
  matnlar->setSpacing(3);
  matnlar->setContentsMargins(0, 0, 0, 0);
  matnlar->addStretch(1);
  matnlar->addWidget(sarlavha_);
  matnlar->addWidget(izoh_);
  matnlar->addStretch(1);
  // The texts give way first when the card is narrow.
  sarlavha_->setMinimumWidth(0);
  izoh_->setMinimumWidth(0);
  sarlavha_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
  izoh_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);

  klavishalar_ = new QWidget;
  klavishalarQatori_ = new QHBoxLayout(klavishalar_);
  klavishalarQatori_->setSpacing(5);
  klavishalarQatori_->setContentsMargins(0, 0, 0, 0);
  tolqin_ = new TolqinView;
  taymer_ = U::yozuv("0:00", 17, QFont::DemiBold, U::qizil);

  auto* ongTaraf = new QHBoxLayout;
  ongTaraf->setSpacing(14);
  ongTaraf->setContentsMargins(0, 0, 0, 0);
  ongTaraf->addWidget(klavishalar_, 0, Qt::AlignVCenter);
  ongTaraf->addWidget(tolqin_, 0, Qt::AlignVCenter);
  ongTaraf->addWidget(taymer_, 0, Qt::AlignVCenter);

  // Installing this layout on the card makes the card the parent of the widgets created above
  // without one. That has to precede korinishniYangila, since showing a parentless widget would
  // open it as a window.
  auto* qator = new QHBoxLayout(this);
  qator->setContentsMargins(kChap + kDoira + 18, 0, 20, 0);
  qator->setSpacing(18);
  qator->addLayout(matnlar, 1);
  qator->addLayout(ongTaraf, 0);

  puls_.setStartValue(0.0);
  puls_.setEndValue(1.0);
  puls_.setDuration(kPulsMs);
  puls_.setLoopCount(-1);
  puls_.setEasingCurve(QEasingCurve::OutQuad);
  // At its largest the ring is 90 px across, 15 px beyond the circle on each side; 16 px leaves
  // one for smoothed edges.
  QObject::connect(&puls_, &QVariantAnimation::valueChanged, this, [this] { update(doira().adjusted(-16, -16, 16, 16)); });

  klavishalarniQur();
  korinishniYangila();
}

// taymerTimer_ is the last member declared and so the first destroyed, while the start time and
// the label its job uses still exist.
YozishKartasi::~YozishKartasi() = default;

void YozishKartasi::setHotkeyMatni(const std::string& matn) {
  hotkeyMatni_ = matn;
  klavishalarniQur();
}

void YozishKartasi::setYozilyapti(bool qiymat) {
  // Without this check a repeated true would restart the animations and set the elapsed time back
  // to 0:00.
  if (qiymat == yozilyapti_) return;
  yozilyapti_ = qiymat;
  korinishniYangila();
}

void YozishKartasi::bos() {
  if (onBos) onBos();
}

QColor YozishKartasi::fon() const {
  if (yozilyapti_) return U::yozishFon;
  return hover_ ? U::kartaHover : U::kartaFon;
}

QColor YozishKartasi::chet() const {
  if (yozilyapti_) return U::yozishChet;
  return hover_ ? U::kartaHoverChet : U::kartaChet;
}

QRect YozishKartasi::doira() const { return QRect(kChap, (height() - kDoira) / 2, kDoira, kDoira); }

QRectF YozishKartasi::puls() const {
  double olcham = 1.0 + 0.5 * (pulsFaol() ? puls_.currentValue().toDouble() : 0.0);
  // Converted to QRectF before taking the centre: QRect::center() rounds to whole pixels and would
  // give (49, 45) instead of (50, 46). At value 0.5 the ring is 75 × 75 at (12.5, 8.5).
  QRectF d = doira();
  QSizeF s = d.size() * olcham;
  return QRectF(d.center().x() - s.width() / 2, d.center().y() - s.height() / 2, s.width(), s.height());
}

double YozishKartasi::pulsShaffofligi() const {
  // The ring has faded to nothing when it is largest, so its jump back to the circle's size is not
  // seen.
  return pulsFaol() ? 0.55 * (1.0 - puls_.currentValue().toDouble()) : 0.0;
}

void YozishKartasi::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(chet(), 1));
  p.setBrush(fon());
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), U::radiusKarta, U::radiusKarta);

  const QColor rang = yozilyapti_ ? U::qizil : U::kok;
  const QRectF d = doira();
  if (pulsFaol()) {
    p.setPen(Qt::NoPen);
    p.setOpacity(pulsShaffofligi());
    p.setBrush(U::qizil);
    p.drawEllipse(puls());
    // Opacity stays set on the painter, and would otherwise fade the shadow and circle too.
    p.setOpacity(1);
  }
  // A soft shadow of the circle's own colour, 6 px below it.
  QColor soya = rang;
  QRadialGradient gradient(d.center() + QPointF(0, 6), kDoira / 2.0 + 7);
  // The shadow's radius is 37 px and its solid part 23, so this is 23/37, about 0.62. The middle
  // stop falls at 30/37, the circle's own radius.
  const double ichki = (kDoira / 2.0 - 7) / (kDoira / 2.0 + 7);
  soya.setAlphaF(0.3);
  gradient.setColorAt(0, soya);
  gradient.setColorAt(ichki, soya);
  soya.setAlphaF(0.12);
  gradient.setColorAt((1 + ichki) / 2, soya);
  soya.setAlphaF(0);
  gradient.setColorAt(1, soya);
  p.setPen(Qt::NoPen);
  p.setBrush(gradient);
  p.drawEllipse(d.center() + QPointF(0, 6), kDoira / 2.0 + 7, kDoira / 2.0 + 7);

  p.setBrush(rang);
  p.drawEllipse(d);
  if (yozilyapti_) {
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(d.center().x() - 10, d.center().y() - 10, 20, 20), 5, 5);
  } else {
    mikrofonChiz(p, d.center());
  }
  if (hasFocus()) U::fokusHalqasi(p, rect(), U::radiusKarta);
}

void YozishKartasi::keyPressEvent(QKeyEvent* e) {
  if (!U::bosishTugmasi(*e)) {
    // The base class ignores the key, which lets it travel on to the parent widget.
    QWidget::keyPressEvent(e);
    return;
  }
  e->accept();
  bos();
}

void YozishKartasi::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(e);
    return;
  }
  e->accept();
  bos();
}

void YozishKartasi::enterEvent(QEnterEvent*) {
  // As with the other hover marks of the window, only while it is the active one.
  if (isActiveWindow()) setHover(true);
}

void YozishKartasi::leaveEvent(QEvent*) { setHover(false); }

void YozishKartasi::setHover(bool qiymat) {
  if (hover_ == qiymat) return;
  hover_ = qiymat;
  update();
}

void YozishKartasi::klavishalarniQur() {
  while (QLayoutItem* eski = klavishalarQatori_->takeAt(0)) {
    // takeAt hands over the item, and deleting an item does not delete its widget, so both are
    // deleted here.
    delete eski->widget();
    delete eski;
  }
  for (const auto& q : klavishaQismlari(hotkeyMatni_)) klavishalarQatori_->addWidget(klavisha(QString::fromStdString(q)));
}

QWidget* YozishKartasi::klavisha(const QString& matn) {
  // Names containing a letter, such as "Ctrl" or "D", are set bolder than signs and digits.
  bool harf = std::any_of(matn.begin(), matn.end(), [](QChar c) { return c.isLetter(); });
  auto* qopqoq = new Qopqoq;
  qopqoq->setFixedHeight(30);
  qopqoq->setMinimumWidth(30);
  auto* yozuv = U::yozuv(matn, 15, harf ? QFont::DemiBold : QFont::Normal, U::rang(0x4A4A4E));
  yozuv->setAlignment(Qt::AlignCenter);
  auto* l = new QHBoxLayout(qopqoq);
  l->setContentsMargins(8, 0, 8, 0);
  l->addWidget(yozuv);
  // Returned without a parent; adding it to the keycap row gives it its owner.
  return qopqoq;
}

void YozishKartasi::korinishniYangila() {
  sarlavha_->setText(yozilyapti_ ? "Eshityapman… gapiring" : "Bosing va gapiring");
  izoh_->setText(yozilyapti_ ? "Tugatgach yana bosing" : "Matn siz turgan joyga oʻzi yoziladi");
  rangBer(izoh_, yozilyapti_ ? U::yozishMatn2 : U::matn2);
  klavishalar_->setVisible(!yozilyapti_);
  tolqin_->setVisible(yozilyapti_);
  taymer_->setVisible(yozilyapti_);
  if (yozilyapti_) {
    puls_.stop();
    puls_.start();
    tolqin_->boshla();
    taymerniBoshla();
  } else {
    puls_.stop();
    tolqin_->toxtat();
    taymerniToxtat();
  }
  setAccessibleName(sarlavha_->text());
  update();
}

void YozishKartasi::taymerniBoshla() {
  // The start time is set before the timer exists, so the first tick already has something to
  // subtract.
  boshlanganVaqt_ = soat_.monotonic();
  taymer_->setText("0:00");
  taymerTimer_.reset();
  // The timer dies with the card, so its job never outlives it.
  taymerTimer_ = rejalar_(0.1, true, [this] {
    if (boshlanganVaqt_) taymer_->setText(QString::fromStdString(VaqtFormat::taymer(soat_.monotonic() - *boshlanganVaqt_)));
  });
}

void YozishKartasi::taymerniToxtat() {
  taymerTimer_.reset();
  boshlanganVaqt_.reset();
}

}  // namespace zarvo
