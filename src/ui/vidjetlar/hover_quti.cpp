/*
 * Paints a rounded box and, while it holds an action, makes it a button. The left press, the key
 * press and the accessible action all go through bos(). Setting or clearing the action also
 * switches the focus policy and cursor, so setOnBos() is the one place that changes them together.
 * Hovering only swaps the background that paintEvent() fills.
 */
#include "ui/vidjetlar/hover_quti.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "ui/vidjetlar/zarvo_uslub.h"
#include "ui/vidjetlar/tugma_erisimi.h"

namespace zarvo {

namespace {

QAccessibleInterface* erisimFabrikasi(const QString& sinf, QObject* o) {
  if (sinf == QLatin1String(HoverQuti::staticMetaObject.className()) && o && o->isWidgetType()) {
    // A button while the box has an action; the widget's own role otherwise.
    auto* q = static_cast<HoverQuti*>(o);
    return new TugmaErisimi(q, {[q] { return bool(q->onBos()); }, [q] { return q->yozuvi(); }, [q] { q->bos(); }});
  }
  return nullptr;
}

// A child's own text is tried first, then its descendants, before the next sibling, so an earlier
// nested text wins over a later direct one. Line edits count as well as labels, and hidden ones
// are not skipped.
QString birinchiYozuv(const QObject* ota) {
  for (const QObject* c : ota->children()) {
    if (!c->isWidgetType()) continue;
    if (auto* l = qobject_cast<const QLabel*>(c); l && !l->text().isEmpty()) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(c); e && !e->text().isEmpty()) return e->text();
    if (QString ichida = birinchiYozuv(c); !ichida.isEmpty()) return ichida;
  }
  return {};
}

}  // namespace

HoverQuti::HoverQuti(QWidget* ota) : QWidget(ota) {
  static const bool fabrika = (QAccessible::installFactory(erisimFabrikasi), true);
  (void)fabrika;
  setAttribute(Qt::WA_Hover);
}

void HoverQuti::setOnBos(std::function<void()> amal) {
  onBos_ = std::move(amal);
  // Tab only: a mouse click must not leave a focus ring behind.
  setFocusPolicy(onBos_ ? Qt::TabFocus : Qt::NoFocus);
  setCursor(onBos_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // Changing the policy does not take away focus already held, and the ring would stay on a box
  // without an action.
  if (!onBos_ && hasFocus()) clearFocus();
}

void HoverQuti::setFon(const QColor& rang) {
  fon_ = rang;
  update();
}

void HoverQuti::setRadius(int radius) {
  radius_ = radius;
  update();
}

void HoverQuti::setChet(const QColor& rang, int qalinlik) {
  chet_ = rang;
  chetQalinlik_ = qalinlik;
  update();
}

QString HoverQuti::yozuvi() const { return birinchiYozuv(this); }

bool HoverQuti::bos() {
  if (!onBos_) return false;
  // The action may replace the box's own callback (a list rebuilt from inside it): run a copy.
  auto amal = onBos_;
  amal();
  return true;
}

void HoverQuti::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The pen is centred on the outline, so half its width is taken off each side: a border of 2
  // insets by 1 and its outer edge meets the widget's edge.
  const qreal yarim = chetQalinlik_ / 2.0;
  const QRectF r = QRectF(rect()).adjusted(yarim, yarim, -yarim, -yarim);
  // A pen of width 0 would still draw a one-pixel line, hence NoPen.
  p.setPen(chetQalinlik_ > 0 ? QPen(chet_, chetQalinlik_) : QPen(Qt::NoPen));
  p.setBrush(fon_);
  p.drawRoundedRect(r, radius_, radius_);
  if (hasFocus()) U::fokusHalqasi(p, rect(), radius_);
}

void HoverQuti::mousePressEvent(QMouseEvent* e) {
  if (onBos_ && e->button() == Qt::LeftButton) {
    e->accept();
    bos();
    return;
  }
  // The base class ignores the press, which is how it reaches the parent.
  QWidget::mousePressEvent(e);
}

void HoverQuti::keyPressEvent(QKeyEvent* e) {
  if (onBos_ && U::bosishTugmasi(*e)) {
    e->accept();
    bos();
    return;
  }
  QWidget::keyPressEvent(e);
}

void HoverQuti::enterEvent(QEnterEvent* e) {
  setFon(hoverFon_);
  QWidget::enterEvent(e);
}

void HoverQuti::leaveEvent(QEvent* e) {
  setFon(Qt::transparent);
  QWidget::leaveEvent(e);
}

}  // namespace zarvo
