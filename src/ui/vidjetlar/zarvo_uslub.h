// The shared look of Zarvo's windows: a fixed light palette, corner radii, fonts, two button
// factories over FonliTugma, two label factories and PunktirQuti, a box with a dashed border.
//
// Colours are fixed sRGB values and never follow the desktop theme. Sizes are device-independent
// pixels; fonts are sized in pixels so layout numbers hold on every screen. Widgets made here are
// Qt widgets: main thread only, owned by the parent given (or by the caller when there is none).
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QKeyEvent>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

namespace zarvo {

namespace U {

// 0xRRGGBB as an opaque sRGB colour.
constexpr QColor rang(std::uint32_t rgb) {
  return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

inline constexpr QColor oq = rang(0xFFFFFF);
inline constexpr QColor panel = rang(0xF7F7F9);
inline constexpr QColor ajratgich = rang(0xECECF0);
inline constexpr QColor qatorChiziq = rang(0xEDEEF1);
inline constexpr QColor qatorHover = rang(0xF7F8FA);
inline constexpr QColor kok = rang(0x0A6CFF);
inline constexpr QColor kokBosilgan = rang(0x0850C0);
inline constexpr QColor qizil = rang(0xE5484D);
inline constexpr QColor yashil = rang(0x1F7A4D);
inline constexpr QColor matn = rang(0x1D1D1F);
inline constexpr QColor matn2 = rang(0x8A8A90);
inline constexpr QColor matn3 = rang(0x9A9AA0);
inline constexpr QColor matn4 = rang(0xB0B0B6);
inline constexpr QColor kartaFon = rang(0xF5F7FA);
inline constexpr QColor kartaChet = rang(0xE3E6EC);
inline constexpr QColor kartaHover = rang(0xEFF4FF);
inline constexpr QColor kartaHoverChet = rang(0xC7DBFF);
inline constexpr QColor yozishFon = rang(0xFFF3F3);
inline constexpr QColor yozishChet = rang(0xF3CCCE);
inline constexpr QColor yozishMatn2 = rang(0x8A6A6C);
inline constexpr QColor bannerFon = rang(0xFFF6E0);
inline constexpr QColor bannerChet = rang(0xF0D79A);
inline constexpr QColor bannerMatn = rang(0x5C4708);
inline constexpr QColor tugmaChet = rang(0xD6D6DB);
inline constexpr QColor maydonFon = rang(0xFAFAFB);
inline constexpr QColor punktir = rang(0xC9C9D0);
inline constexpr QColor yumshoqFon = rang(0xF0F0F3);

inline constexpr int radiusKarta = 16;
inline constexpr int radiusQator = 11;
inline constexpr int radiusTugma = 9;
inline constexpr int radiusKichik = 7;

// The application's font at a pixel size and weight.
QFont f(int olcham, QFont::Weight vazn = QFont::Normal);

// A frame measured from the bottom-left corner of a content area `balandlik` high, as Qt's
// top-left one: the windows' layout numbers are given that way.
constexpr QRect quyidan(int balandlik, int x, int y, int w, int h) { return QRect(x, balandlik - y - h, w, h); }

// The keyboard focus ring every control of ours draws: a 2 px blue line lying just inside r, with
// corners of the given radius, and a thin white line inside it so that it shows on blue too.
void fokusHalqasi(QPainter& p, const QRectF& r, qreal radius);

// Space, Return or Enter pressed, not held: the keys that press a focused control.
bool bosishTugmasi(const QKeyEvent& e);

// Return or Enter on a focused button clicks it, as Space does (Qt's buttons take Return only as a
// dialog's default); true when the key was taken.
bool returnBilanBos(QAbstractButton& tugma, QKeyEvent& e);

// A FonliTugma's face painted into r: the rounded box in fon with its border when given, the title
// centred in matnRangi. For a list that paints its rows' buttons instead of holding them.
void tugmaYuzi(QPainter& p, const QRect& r, const QColor& fon, const std::optional<QColor>& chet,
               const QColor& matnRangi, const QFont& shrift, const QString& matn);

}  // namespace U

// A push button that paints its own rounded background: `fon`, or `bosilganFon` from the press of
// the left button until its release (inside or outside); a disabled one is painted faded. Clicks
// behave as QPushButton's. Its size hint is the title's width plus 2 × yon by `balandlik`, and its
// height is fixed to `balandlik`. Before sozla() it paints as a plain QPushButton.
// Tab reaches it and a click does not (a click leaves no focus ring behind); focused, it shows the
// focus ring, and Space or Return presses it, in a window as in a dialog. It is never a dialog's
// default: Return in a field of its dialog leaves it alone.
class FonliTugma final : public QPushButton {
 public:
  explicit FonliTugma(const QString& sarlavha = {}, QWidget* ota = nullptr);

  void sozla(const QColor& fon, const QColor& bosilganFon, const QColor& matnRangi, int balandlik, const QFont& shrift,
             std::optional<QColor> chet = std::nullopt, int yon = 18);

  // A new title in the present style; a button whose title is empty gets it in the default style.
  void matnniAlmashtir(const QString& matn);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // The colour the background has now (for checks of the pressed state).
  QColor hozirgiFon() const { return bosilgan_ ? bosilganFon_ : fon_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QColor fon_ = Qt::transparent;
  QColor bosilganFon_ = Qt::transparent;
  std::optional<QColor> chet_;
  std::optional<QColor> matnRangi_;
  int balandlik_ = 38;
  int yon_ = 18;
  bool bosilgan_ = false;
  bool uslubli_ = false;
};

namespace U {

// The primary button: blue, white semibold title. amal runs on each click when given.
FonliTugma* asosiyTugma(const QString& sarlavha, std::function<void()> amal = {}, int balandlik = 40, int shrift = 15,
                        QWidget* ota = nullptr);

// The secondary button: white with a grey border, medium-weight title in matnRangi.
FonliTugma* ikkilamchiTugma(const QString& sarlavha, std::function<void()> amal = {}, int balandlik = 38,
                            int shrift = 15, const QColor& matnRangi = matn, QWidget* ota = nullptr);

// A section title: the text in capitals, 13 px semibold, matn2, letter spacing 0.52 px.
QLabel* bolimSarlavhasi(const QString& matn, QWidget* ota = nullptr);

// A plain label that never gets squeezed below its height.
QLabel* yozuv(const QString& matn, int olcham, QFont::Weight vazn = QFont::Normal, const QColor& rang = U::matn,
              QWidget* ota = nullptr);

}  // namespace U

// A box with a background and a 2 px dashed border (6 drawn, 5 left out) lying just inside its
// edge, with rounded corners; the border follows every resize. Base of the studio's drop zone.
class PunktirQuti : public QWidget {
 public:
  PunktirQuti(const QColor& fon, int radius, const QColor& chet, QWidget* ota = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  const QColor fon_;
  const int radius_;
  const QColor chet_;
};

}  // namespace zarvo
