/*
 * Holds the drawing helpers and widgets that give the windows one look. The factories create a
 * FonliTugma and pass it through sozla, which stores the colours and sizes that sizeHint and
 * paintEvent read afterwards. Painting goes through U::tugmaYuzi and U::fokusHalqasi, which save
 * and restore the painter, so other painted controls can call them in the middle of their own
 * drawing.
 */
#include "ui/vidjetlar/zarvo_uslub.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace zarvo {

QFont U::f(int olcham, QFont::Weight vazn) {
  QFont font;
  font.setPixelSize(olcham);
  font.setWeight(vazn);
  return font;
}

void U::fokusHalqasi(QPainter& p, const QRectF& r, qreal radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The caller's painter may be faded, as FonliTugma's is when disabled; the ring is drawn at full
  // strength and restore() brings the caller's opacity back.
  p.setOpacity(1);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kok, 2));
  p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
  // A white line inside the blue one keeps the ring visible on a blue button.
  p.setPen(QPen(Qt::white, 1.5));
  // The blue line covers 0 to 2 px from the edge and the white one, centred at 2.75, covers 2 to
  // 3.5, so they touch without overlapping. The corner shrinks by the same inset: radius 9 gives
  // 6.25, and a radius under 2.75 gives square corners.
  const qreal ic = std::max<qreal>(radius - 2.75, 0);
  p.drawRoundedRect(r.adjusted(2.75, 2.75, -2.75, -2.75), ic, ic);
  p.restore();
}

bool U::bosishTugmasi(const QKeyEvent& e) {
  const int k = e.key();
  return (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) && !e.isAutoRepeat();
}

bool U::returnBilanBos(QAbstractButton& tugma, QKeyEvent& e) {
  // Space is left to the base class, which clicks on its release; clicking here as well would
  // press the button twice.
  if (e.key() == Qt::Key_Space || !bosishTugmasi(e)) return false;
  e.accept();
  // Slots connected to clicked() run inside this call; a disabled button ignores it.
  tugma.click();
  return true;
}

void U::tugmaYuzi(QPainter& p, const QRect& r, const QColor& fon, const std::optional<QColor>& chet,
                  const QColor& matnRangi, const QFont& shrift, const QString& matn) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(chet ? QPen(*chet, 1) : QPen(Qt::NoPen));
  p.setBrush(fon);
  // Half a pixel in, so that the 1 px border falls on whole pixels and stays within r.
  p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), U::radiusTugma, U::radiusTugma);
  p.setPen(matnRangi);
  p.setFont(shrift);
  p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, matn);
  p.restore();
}

FonliTugma::FonliTugma(const QString& sarlavha, QWidget* ota) : QPushButton(sarlavha, ota) {
  setFocusPolicy(Qt::TabFocus);
  // It presses itself on Return; as a dialog's auto-default it would also take the Return typed in
  // a field of that dialog, and press a button the person never chose.
  setAutoDefault(false);
}

void FonliTugma::sozla(const QColor& fon, const QColor& bosilganFon, const QColor& matnRangi, int balandlik,
                       const QFont& shrift, std::optional<QColor> chet, int yon) {
  fon_ = fon;
  bosilganFon_ = bosilganFon;
  // A call without a border keeps the one set earlier; it does not remove it.
  if (chet) chet_ = chet;
  balandlik_ = balandlik;
  yon_ = yon;
  matnRangi_ = matnRangi;
  // From here on paintEvent draws the face itself instead of leaving it to QPushButton.
  uslubli_ = true;
  setFlat(true);
  setFont(shrift);
  setFixedHeight(balandlik);
  updateGeometry();
  update();
}

void FonliTugma::matnniAlmashtir(const QString& matn) {
  // Only the title's colour and font go back to the default, with paintEvent taking the colour
  // from the palette; background, border and height stay as sozla set them.
  if (text().isEmpty()) {
    matnRangi_.reset();
    setFont(QFont());
  }
  setText(matn);
  updateGeometry();
}

QSize FonliTugma::sizeHint() const {
  // Measured with the present font, so a change of font or title needs updateGeometry(). A title
  // 80 px wide with yon 18 asks for 116 px.
  return {QFontMetrics(font()).horizontalAdvance(text()) + 2 * yon_, balandlik_};
}

void FonliTugma::paintEvent(QPaintEvent* e) {
  if (!uslubli_) {
    QPushButton::paintEvent(e);
    return;
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A disabled button must not look like one that can be pressed.
  if (!isEnabled()) p.setOpacity(0.45);
  U::tugmaYuzi(p, rect(), hozirgiFon(), chet_, matnRangi_ ? *matnRangi_ : palette().color(QPalette::ButtonText), font(),
               text());
  if (hasFocus()) U::fokusHalqasi(p, rect(), U::radiusTugma);
}

void FonliTugma::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    // A flag of its own rather than isDown(), which Qt clears when the pointer leaves the button
    // while it is still held.
    bosilgan_ = true;
    update();
  }
  QPushButton::mousePressEvent(e);
}

void FonliTugma::mouseReleaseEvent(QMouseEvent* e) {
  // The base class emits clicked() in this call, so slots run while the pressed colour is still
  // set.
  QPushButton::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton) {
    bosilgan_ = false;
    update();
  }
}

void FonliTugma::keyPressEvent(QKeyEvent* e) {
  if (!U::returnBilanBos(*this, *e)) QPushButton::keyPressEvent(e);
}

namespace {

FonliTugma* tugma(const QString& sarlavha, std::function<void()> amal, QWidget* ota) {
  auto* t = new FonliTugma(sarlavha, ota);
  // An empty amal is not connected, since calling an empty std::function throws. With t as the
  // context, the connection ends with the button.
  if (amal) QObject::connect(t, &QPushButton::clicked, t, [amal = std::move(amal)] { amal(); });
  return t;
}

}  // namespace

FonliTugma* U::asosiyTugma(const QString& sarlavha, std::function<void()> amal, int balandlik, int shrift,
                           QWidget* ota) {
  auto* t = tugma(sarlavha, std::move(amal), ota);
  t->sozla(kok, kokBosilgan, Qt::white, balandlik, f(shrift, QFont::DemiBold));
  return t;
}

FonliTugma* U::ikkilamchiTugma(const QString& sarlavha, std::function<void()> amal, int balandlik, int shrift,
                               const QColor& matnRangi, QWidget* ota) {
  auto* t = tugma(sarlavha, std::move(amal), ota);
  // The pressed background is qatorHover, and the border is what sets the white face off from a
  // white window.
  t->sozla(oq, qatorHover, matnRangi, balandlik, f(shrift, QFont::Medium), tugmaChet);
  return t;
}

namespace {

void rangBer(QLabel* l, const QColor& rang) {
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, rang);
  l->setPalette(pal);
}

}  // namespace

QLabel* U::bolimSarlavhasi(const QString& matn, QWidget* ota) {
  // The capitals are in the label's text itself, so text() returns them and not matn as given.
  auto* l = new QLabel(matn.toUpper(), ota);
  QFont font = f(13, QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.52);
  l->setFont(font);
  rangBer(l, matn2);
  return l;
}

QLabel* U::yozuv(const QString& matn, int olcham, QFont::Weight vazn, const QColor& rang, QWidget* ota) {
  auto* l = new QLabel(matn, ota);
  // Without this Qt guesses the format, and a text that looks like markup would be rendered as
  // such.
  l->setTextFormat(Qt::PlainText);
  l->setFont(f(olcham, vazn));
  rangBer(l, rang);
  l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  return l;
}

PunktirQuti::PunktirQuti(const QColor& fon, int radius, const QColor& chet, QWidget* ota)
    : QWidget(ota), fon_(fon), radius_(radius), chet_(chet) {}

void PunktirQuti::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The fill goes first and without a pen, so the gaps between the dashes show fon_ and the dashes
  // lie on top.
  p.setPen(Qt::NoPen);
  p.setBrush(fon_);
  p.drawRoundedRect(QRectF(rect()), radius_, radius_);
  // Qt counts dashes in pen widths: 3 × 2 px drawn, 2.5 × 2 px left out.
  QPen pen(chet_, 2, Qt::CustomDashLine, Qt::FlatCap);
  pen.setDashPattern({3, 2.5});
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Inset by half the 2 px pen, or the outer half of the line would be cut off at the widget's
  // edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius_, radius_);
}

}  // namespace zarvo
