#include "ui/diktovka/ruxsat_banneri.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "ui/vidjetlar/zarvo_uslub.h"

namespace zarvo {
namespace {

// The warning sign, 20 px: an amber triangle with rounded corners and a dark exclamation mark.
class OgohlantirishBelgisi final : public QWidget {
 public:
  OgohlantirishBelgisi() { setFixedSize(22, 22); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath uchburchak;
    uchburchak.moveTo(11, 2);
    uchburchak.lineTo(21, 19.5);
    uchburchak.lineTo(1, 19.5);
    uchburchak.closeSubpath();
    p.setPen(QPen(U::rang(0xF5B400), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(U::rang(0xFFC928));
    p.drawPath(uchburchak);
    p.setPen(QPen(U::rang(0x3A2E05), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 8), QPointF(11, 13));
    p.drawPoint(QPointF(11, 16.5));
  }
};

constexpr const char* kYozishYoq = "Matnni kursor joyiga yozib boʻlmaydi: X serverida XTEST kengaytmasi yoʻq.";
constexpr const char* kIkkalasiYoq = "Mikrofon topilmadi va matnni kursor joyiga yozib boʻlmaydi (XTEST yoʻq).";
constexpr const char* kServerVaYozishYoq =
    "Ovoz serveriga ulanib boʻlmadi va matnni kursor joyiga yozib boʻlmaydi (XTEST yoʻq).";
constexpr const char* kSozlamalar = "Tovush sozlamalari";
constexpr const char* kQaytaTekshir = "Qayta tekshirish";

}  // namespace

RuxsatBanneri::RuxsatBanneri(QWidget* ota) : QWidget(ota) {
  auto* belgi = new OgohlantirishBelgisi;
  matn_ = U::yozuv(kIkkalasiYoq, 15, QFont::Normal, U::bannerMatn);
  matn_->setWordWrap(true);
  matn_->setMaximumHeight(2 * matn_->fontMetrics().lineSpacing());
  matn_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  tugma_ = U::asosiyTugma(kQaytaTekshir, [this] {
    if (onRuxsat) onRuxsat();
  }, 40, 15);

  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(16, 0, 16, 0);
  l->setSpacing(14);
  l->addWidget(belgi, 0, Qt::AlignVCenter);
  l->addWidget(matn_, 1, Qt::AlignVCenter);
  l->addWidget(tugma_, 0, Qt::AlignVCenter);
  setMinimumHeight(68);
}

void RuxsatBanneri::holatniKorsat(const RuxsatHolati& h, bool tovushSozlamalari) {
  // One cause is said in the words the help uses too. With the microphone and typing there, what
  // is missing is the hot key's way.
  const QString matn = h.mikrofon && h.yozish ? QString::fromStdString(h.hotkey)
                       : h.mikrofon           ? kYozishYoq
                       : h.yozish             ? QString::fromStdString(mikrofonSababi(h))
                       : !h.tovushServeri     ? kServerVaYozishYoq
                                              : kIkkalasiYoq;
  matn_->setText(matn);
  // Asked again every poll: a screen reader hears a change, not each poll.
  if (tugma_->accessibleDescription() != matn) tugma_->setAccessibleDescription(matn);
  // The desktop's sound settings cannot start a sound server that is not running.
  sozlamalarniOchadi_ = !h.mikrofon && h.tovushServeri && tovushSozlamalari;
  tugma_->matnniAlmashtir(sozlamalarniOchadi_ ? kSozlamalar : kQaytaTekshir);
}

void RuxsatBanneri::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(U::bannerChet, 1));
  p.setBrush(U::bannerFon);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace zarvo
