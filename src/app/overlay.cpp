#include "app/overlay.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace zarvo {
namespace {

constexpr int kRadius = 14;
const QColor kFon(30, 30, 32, 224);
const QColor kMatnRangi(235, 235, 245, 190);
const QColor kQizil(0xE5, 0x48, 0x4D);

QFont shrift(int olcham) {
  QFont f;
  f.setPixelSize(olcham);
  f.setWeight(QFont::DemiBold);
  return f;
}

bool xKompozitorBormi();

// The message's words: a leading sign (⚠️, ✓) stays on screen, not in what a screen reader says.
QString sozlari(const QString& matn) {
  qsizetype i = 0;
  while (i < matn.size() && !matn.at(i).isLetterOrNumber()) ++i;
  return matn.mid(i);
}

}  // namespace

// The icon: a red dot while recording, else a writing hand. Both are drawn here, so they look the
// same whether or not the desktop has a colour emoji font.
class OverlayBelgi final : public QWidget {
 public:
  using QWidget::QWidget;
  bool yozish = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (yozish) {
      p.setPen(Qt::NoPen);
      p.setBrush(kQizil);
      p.drawEllipse(QRectF(rect()).center(), 8, 8);
      return;
    }
    p.setFont(shrift(20));
    p.setPen(kMatnRangi);
    p.drawText(rect(), Qt::AlignCenter, QString::fromUtf8("\u270D"));
  }
};

class OverlayPanel final : public QWidget {
 public:
  OverlayPanel()
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    belgi.setGeometry(16, 15, 26, 26);
    yozuv.setFont(shrift(14));
    yozuv.setTextFormat(Qt::PlainText);
    yozuv.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = yozuv.palette();
    pal.setColor(QPalette::WindowText, kMatnRangi);
    yozuv.setPalette(pal);
    resize(Overlay::W, Overlay::H);
  }

  OverlayBelgi belgi{this};
  QLabel yozuv{this};
  QString nomi;  // the words of the text shown

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(Qt::NoPen);
    p.setBrush(kFon);
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
  }
};

namespace {

// What assistive technology sees of the panel: a notification named by the message's words.
class OverlayErisimi final : public QAccessibleWidget {
 public:
  explicit OverlayErisimi(OverlayPanel* p) : QAccessibleWidget(p, QAccessible::Notification) {}
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? static_cast<OverlayPanel*>(widget())->nomi : QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* panelFabrikasi(const QString&, QObject* o) {
  if (auto* p = dynamic_cast<OverlayPanel*>(o)) return new OverlayErisimi(p);
  return nullptr;
}

// A screen reader speaks a notification when it becomes showing; Qt's AT-SPI bridge passes no alert
// event on. So every message says so, also one that replaces another on a panel already shown.
void elonQil(OverlayPanel& p) {
  QAccessibleEvent nom(&p, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&nom);
  QAccessibleEvent korindi(&p, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&korindi);
}

}  // namespace

Overlay::Overlay(Rejalashtiruvchi rejalashtir, std::function<bool()> kompozitorBormi)
    : rejalashtir_(std::move(rejalashtir)), kompozitorBormi_(std::move(kompozitorBormi)) {
  if (!kompozitorBormi_) kompozitorBormi_ = xKompozitorBormi;
  static const bool fabrika = (QAccessible::installFactory(panelFabrikasi), true);
  (void)fabrika;
}

Overlay::~Overlay() = default;

QWidget* Overlay::panel() const { return panel_.get(); }

std::string Overlay::matn() const { return panel_ ? panel_->yozuv.text().toStdString() : std::string(); }

bool Overlay::yozishBelgisi() const { return panel_ && panel_->belgi.yozish; }

int Overlay::show(const std::string& text, bool recording) {
  const QString q = QString::fromStdString(text);
  const double olchov = QFontMetricsF(shrift(14)).horizontalAdvance(q);
  const int w = std::max(W, std::min(kEngKeng, int(std::ceil(olchov)) + 70));

  if (!panel_) panel_ = std::make_unique<OverlayPanel>();
  OverlayPanel& p = *panel_;
  p.belgi.yozish = recording;
  p.belgi.update();
  p.yozuv.setGeometry(50, 19, w - 66, 18);
  p.nomi = sozlari(q);
  p.yozuv.setText(q);
  p.yozuv.setAccessibleName(p.nomi);
  // The window's title carries the same text, for tools that read windows.
  p.setWindowTitle(q);
  p.resize(w, H);

  // Without a compositor the transparent corners would show black: cut them off the window.
  if (kompozitorBormi_()) {
    p.clearMask();
  } else {
    QPainterPath yol;
    yol.addRoundedRect(QRectF(0, 0, w, H), kRadius, kRadius);
    p.setMask(QRegion(yol.toFillPolygon().toPolygon()));
  }

  QScreen* ekran = QGuiApplication::screenAt(QCursor::pos());
  if (!ekran) ekran = QGuiApplication::primaryScreen();
  if (ekran) {
    const QRect r = ekran->availableGeometry();
    p.move(r.x() + r.width() / 2 - w / 2, r.y() + r.height() - kPastdan - H);
  }
  p.show();
  p.raise();
  elonQil(p);
  return ++avlod_;
}

void Overlay::vaqtincha(const std::string& text, double soniya) {
  const int g = show(text, false);
  tugashTaymeri_ = rejalashtir_(soniya, false, [this, g] { tugat(g); });
}

void Overlay::yashir(int g) { tugat(g); }

void Overlay::tugat(int g) {
  if (g != avlod_) return;
  if (asosiy) show(*asosiy, true);
  else if (panel_) panel_->hide();
}

}  // namespace zarvo

// Xlib's macros clash with Qt's names, so it comes last and only here.
#include <QGuiApplication>
#include <X11/Xlib.h>

namespace zarvo {
namespace {

bool xKompozitorBormi() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  // Other platforms (Wayland, offscreen) always composite.
  if (!x11) return true;
  Display* dpy = x11->display();
  if (!dpy) return false;
  const std::string nom = "_NET_WM_CM_S" + std::to_string(DefaultScreen(dpy));
  Atom atom = XInternAtom(dpy, nom.c_str(), False);
  return XGetSelectionOwner(dpy, atom) != 0;
}

}  // namespace
}  // namespace zarvo
