/*
 * Turns a text label into a link-like button. The mouse press, the key press and the accessible
 * action all end in bos(), which runs the owner's callback. The text is inset at both sides, and
 * the layout item from joyi() subtracts that inset from the sizes it reports, then adds it back
 * when it places the widget.
 */
#include "ui/vidjetlar/bosiladigan_yozuv.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/vidjetlar/tugma_erisimi.h"

namespace zarvo {

namespace {

QAccessibleInterface* yozuvFabrikasi(const QString& sinf, QObject* o) {
  if (sinf == QLatin1String(BosiladiganYozuv::staticMetaObject.className()) && o && o->isWidgetType()) {
    // A button named by its accessible name, else its text, whose press calls onBos.
    auto* y = static_cast<BosiladiganYozuv*>(o);
    return new TugmaErisimi(
        y, {{}, [y] { return y->accessibleName().isEmpty() ? y->text() : y->accessibleName(); }, [y] { y->bos(); }});
  }
  // Null lets Qt go on to the other factories and the base class names.
  return nullptr;
}

}  // namespace

BosiladiganYozuv::BosiladiganYozuv(const QString& matn, const QColor& rang, int olcham, QFont::Weight vazn,
                                   QWidget* ota)
    : QLabel(matn, ota) {
  // Installs the factory once per process, when the first link is built.
  static const bool fabrika = (QAccessible::installFactory(yozuvFabrikasi), true);
  (void)fabrika;
  setTextFormat(Qt::PlainText);
  setFont(U::f(olcham, vazn));
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, rang);
  setPalette(pal);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setContentsMargins(kHalqaJoyi, 0, kHalqaJoyi, 0);
}

void BosiladiganYozuv::bos() {
  if (onBos) onBos();
}

namespace {

// Sizes the link by its text alone and widens it by the ring's room once placed.
class HalqaliJoy final : public QWidgetItem {
 public:
  using QWidgetItem::QWidgetItem;

  QSize sizeHint() const override { return torroq(QWidgetItem::sizeHint()); }
  QSize minimumSize() const override { return torroq(QWidgetItem::minimumSize()); }
  QSize maximumSize() const override { return torroq(QWidgetItem::maximumSize()); }
  // The base class places the link by its reduced size, so the widening has to come after it: x
  // 10, width 50 becomes x 6, width 58.
  void setGeometry(const QRect& r) override {
    QWidgetItem::setGeometry(r);
    const int h = BosiladiganYozuv::kHalqaJoyi;
    widget()->setGeometry(widget()->geometry().adjusted(-h, 0, h, 0));
  }

 private:
  // A hint 58 wide is reported as 50. QWIDGETSIZE_MAX means no limit and stays whole; the floor of
  // 0 keeps a narrow width from turning negative.
  static QSize torroq(QSize s) {
    if (s.width() < QWIDGETSIZE_MAX) s.setWidth(std::max(0, s.width() - 2 * BosiladiganYozuv::kHalqaJoyi));
    return s;
  }
};

}  // namespace

QLayoutItem* BosiladiganYozuv::joyi(Qt::Alignment tekis) {
  auto* joy = new HalqaliJoy(this);
  joy->setAlignment(tekis);
  return joy;
}

void BosiladiganYozuv::mousePressEvent(QMouseEvent* e) {
  e->accept();
  bos();
}

void BosiladiganYozuv::keyPressEvent(QKeyEvent* e) {
  if (U::bosishTugmasi(*e)) {
    e->accept();
    bos();
    return;
  }
  QLabel::keyPressEvent(e);
}

void BosiladiganYozuv::paintEvent(QPaintEvent* e) {
  QLabel::paintEvent(e);
  if (!hasFocus()) return;
  QPainter p(this);
  U::fokusHalqasi(p, rect(), 4);
}

}  // namespace zarvo
