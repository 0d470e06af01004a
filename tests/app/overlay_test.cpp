/*
 * Checks an on-screen message panel: its size and place, which message wins, when it hides, and
 * that it leaves keyboard focus alone. Showing a message starts a new generation, and a hide
 * request counts only if it carries the current one. Timed messages end through the scheduler
 * handed to the overlay, so most tests advance a manual clock, while two run on Qt's own event
 * loop.
 */
#include "app/overlay.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>

#include "platform/qt/qt_taymer.h"
#include "support/sahta_rejalar.h"

namespace zarvo {
namespace {

// Timed ends wait here until the test moves the clock.
struct QolBilanVaqt {
  ManualClock soat;
  // Built from soat, so it must stay declared after it. Tests declare this struct before the
  // overlay, which is therefore destroyed first.
  test::SahtaRejalar rejalar{soat};
  Rejalashtiruvchi rejalashtiruvchi() { return rejalar.rejalashtiruvchi(); }
};

// The font must match the label's, since the expected widths are computed from this measurement.
double olchov(const QString& s) {
  QFont f;
  f.setPixelSize(14);
  f.setWeight(QFont::DemiBold);
  return QFontMetricsF(f).horizontalAdvance(s);
}

// Needs an earlier show: until then panel() is null.
QLabel* matnYorligi(const Overlay& o) {
  for (auto* l : o.panel()->findChildren<QLabel*>()) return l;
  return nullptr;
}

TEST(Overlay, KenglikVaJoy) {
  QolBilanVaqt vaqt;
  Overlay o(vaqt.rejalashtiruvchi());
  // The longest text that still fits 560 - 70 points, and one more character.
  QString uzun;
  while (std::ceil(olchov(uzun + "m")) < 490) uzun += "m";
  struct Holat {
    QString matn;
    int kenglik;
  };
  const QString orta = "Matnga oʻgirilmoqda… bir oz kuting, iltimos, hozir";
  // Width is the rounded-up text width plus 70, held between 320 and 560. One "m" past uzun
  // measures at least 490, so it already reaches the upper limit.
  for (const auto& h : {Holat{"Qisqa", 320}, Holat{orta, std::max(320, int(std::ceil(olchov(orta))) + 70)},
                        Holat{uzun, int(std::ceil(olchov(uzun))) + 70}, Holat{uzun + "m", 560},
                        Holat{uzun + uzun, 560}}) {
    SCOPED_TRACE(h.matn.toStdString());
    o.show(h.matn.toStdString(), false);
    EXPECT_EQ(o.panel()->width(), h.kenglik);
    EXPECT_EQ(o.panel()->height(), 56);
    EXPECT_EQ(matnYorligi(o)->width(), h.kenglik - 66);
    EXPECT_FALSE(matnYorligi(o)->wordWrap());
    const QRect ekran = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(o.panel()->x(), ekran.x() + ekran.width() / 2 - h.kenglik / 2);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With an available area
    // 600 high from 0, y is 599 + 1 - 140 - 56 = 404.
    EXPECT_EQ(o.panel()->y(), ekran.bottom() + 1 - 140 - 56);
  }
}

TEST(Overlay, YangiXabarYutadi) {
  QolBilanVaqt vaqt;
  Overlay o(vaqt.rejalashtiruvchi());
  o.vaqtincha("Birinchi", 2);
  o.vaqtincha("Ikkinchi", 3.5);
  // The second message cancelled the first one's end; otherwise the panel would vanish at 2 s.
  EXPECT_EQ(vaqt.rejalar.faolOraliqlar(), std::vector<double>{3.5});
  vaqt.rejalar.otkaz(2);
  EXPECT_TRUE(o.panel()->isVisible());
  EXPECT_EQ(o.matn(), "Ikkinchi");
  EXPECT_FALSE(o.yozishBelgisi());
  vaqt.rejalar.otkaz(1.5);
  EXPECT_FALSE(o.panel()->isVisible());
}

TEST(Overlay, YozishPaytidaXabarYozishMatnigaQaytadi) {
  QolBilanVaqt vaqt;
  Overlay o(vaqt.rejalashtiruvchi());
  o.asosiy = "Yozilmoqda… (yana Ctrl+Alt+D)";
  EXPECT_EQ(o.show(*o.asosiy, true), 1);
  EXPECT_TRUE(o.yozishBelgisi());
  o.vaqtincha("Mikrofonga ruxsat yoʻq", 1.5);
  EXPECT_FALSE(o.yozishBelgisi());
  vaqt.rejalar.otkaz(1.5);
  EXPECT_TRUE(o.panel()->isVisible());
  EXPECT_EQ(o.matn(), *o.asosiy);
  EXPECT_TRUE(o.yozishBelgisi());
  // Generation 1 is the recording text, 2 the timed message, 3 the return to the recording text.
  EXPECT_EQ(o.avlod(), 3);

  // A progress text hidden by its own generation also returns to the recording text.
  const int g = o.show("Matnga oʻgirilmoqda…", false);
  o.yashir(g);
  EXPECT_EQ(o.matn(), *o.asosiy);
}

TEST(Overlay, Yashir) {
  QolBilanVaqt vaqt;
  Overlay o(vaqt.rejalashtiruvchi());
  o.yashir(0);
  EXPECT_EQ(o.panel(), nullptr);

  const int belgi = o.show("Matnga oʻgirilmoqda…", false);
  o.vaqtincha("⚠️ Mikrofondan ovoz kelmadi", 5);
  // belgi is out of date once the timed message is up, so this late hide must not remove the newer
  // text.
  o.yashir(belgi);
  EXPECT_TRUE(o.panel()->isVisible());
  EXPECT_EQ(o.matn(), "⚠️ Mikrofondan ovoz kelmadi");
  o.yashir(o.avlod());
  EXPECT_FALSE(o.panel()->isVisible());
  // The timed end of an already hidden display changes nothing.
  vaqt.rejalar.otkaz(5);
  EXPECT_FALSE(o.panel()->isVisible());
}

TEST(Overlay, OverlayYoqolgachVaqtTugashiZararsiz) {
  QolBilanVaqt vaqt;
  {
    Overlay o(vaqt.rejalashtiruvchi());
    o.vaqtincha("Xabar", 2);
  }
  // Destroying the overlay cancels its pending end, which would otherwise run against a dead
  // object.
  EXPECT_TRUE(vaqt.rejalar.faolOraliqlar().empty());
  vaqt.rejalar.otkaz(2);
}

TEST(Overlay, FokusniOlmaydi) {
  QWidget boshqa;
  boshqa.show();
  boshqa.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&boshqa));

  Overlay o(qtRejalashtiruvchi());
  o.show("Yozilmoqda…", true);
  EXPECT_TRUE(o.panel()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(o.panel()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(o.panel()->testAttribute(Qt::WA_ShowWithoutActivating));
  // Lets any activation caused by the show arrive before focus is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &boshqa);
  EXPECT_FALSE(o.panel()->isActiveWindow());
}

TEST(Overlay, KompozitorsizBurchaklarKesiladi) {
  bool kompozitor = false;
  QolBilanVaqt vaqt;
  Overlay o(vaqt.rejalashtiruvchi(), [&] { return kompozitor; });
  o.show("Qisqa", false);
  const QRegion mask = o.panel()->mask();
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  // The last pixel of the 320 by 56 panel.
  EXPECT_FALSE(mask.contains(QPoint(319, 55)));
  EXPECT_TRUE(mask.contains(QPoint(160, 28)));
  EXPECT_TRUE(mask.contains(QPoint(0, 28)));

  // The lambda reads this flag by reference, and the next show drops the mask.
  kompozitor = true;
  o.show("Qisqa", false);
  EXPECT_TRUE(o.panel()->mask().isEmpty());
}

TEST(Overlay, AsosiyTsikldaVaqtTugaydi) {
  Overlay o(qtRejalashtiruvchi());
  o.vaqtincha("Tez tugaydigan xabar", 0.02);
  EXPECT_TRUE(o.panel()->isVisible());
  // 10000 ms is only an upper bound; the wait returns once the panel hides.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !o.panel()->isVisible(); }, 10000));
}

}  // namespace
}  // namespace zarvo
