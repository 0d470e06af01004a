/*
 * Checks the card that starts and stops recording: its texts, colours, keycaps, timer, bars and
 * pulse, and how it reacts to presses, hovering and accessibility actions. setYozilyapti switches
 * the card between idle and recording, and most checks compare what is shown on either side of
 * that switch. The timer runs on a clock and scheduler that the test moves by hand, so long
 * recordings take no real time. The pulse test instead waits in real time until the animation has
 * visibly begun.
 */
#include "ui/diktovka/yozish_kartasi.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/vidjetlar/zarvo_uslub.h"
#include "support/sahta_rejalar.h"

namespace zarvo {
namespace {

// The member order matters: the scheduler uses the clock and the card uses both, so the card is
// built last and destroyed first.
struct Karta : ::testing::Test {
  ManualClock soat;
  test::SahtaRejalar rejalar{soat};
  YozishKartasi karta{rejalar.rejalashtiruvchi(), soat};

  Karta() {
    // The card is shown at once because a child widget counts as visible only while its parents
    // are shown.
    karta.resize(640, 92);
    karta.show();
  }

  // A label that still has this parent would be listed, so a change of shortcut must take the old
  // caps out at once and not on a later pass of the event loop.
  QStringList qopqoqlar() const {
    QStringList r;
    for (auto* w : karta.klavishalar()->findChildren<QLabel*>()) r << w->text();
    return r;
  }
};

TEST(KlavishaQismlari, FollowTheLinuxForm) {
  using V = std::vector<std::string>;
  // A plus can be the separator or the key itself. Splitting "Ctrl++" at each plus would give
  // "Ctrl" and two empty parts, so the last plus has to be kept as a key. Empty text gives no
  // parts at all, not one empty part.
  const std::pair<const char*, V> holatlar[] = {
      {"Ctrl+Alt+D", {"Ctrl", "Alt", "D"}},
      {"Ctrl+Alt+Shift+K", {"Ctrl", "Alt", "Shift", "K"}},
      {"Space", {"Space"}},
      {"", {}},
      {"Ctrl++", {"Ctrl", "+"}},
      {"+", {"+"}},
  };
  for (const auto& [matn, kutilgan] : holatlar) EXPECT_EQ(klavishaQismlari(matn), kutilgan) << matn;
}

TEST_F(Karta, StartsIdleWithTheDefaultKeycaps) {
  EXPECT_FALSE(karta.yozilyapti());
  EXPECT_EQ(karta.sarlavhaMatni(), "Bosing va gapiring");
  EXPECT_EQ(karta.izoh()->text(), "Matn siz turgan joyga oʻzi yoziladi");
  EXPECT_EQ(karta.izoh()->palette().color(QPalette::WindowText), U::matn2);
  EXPECT_EQ(qopqoqlar(), (QStringList{"Ctrl", "Alt", "D"}));
  EXPECT_TRUE(karta.klavishalar()->isVisible());
  EXPECT_FALSE(karta.tolqin()->isVisible());
  EXPECT_FALSE(karta.taymer()->isVisible());
  EXPECT_EQ(karta.fon(), U::kartaFon);
  EXPECT_EQ(karta.height(), 92);
  // The 60 px circle is centred in the height: 16 + 60 + 16 = 92.
  EXPECT_EQ(karta.doira(), QRect(20, 16, 60, 60));

  karta.setHotkeyMatni("Ctrl+Alt+Shift+K");
  EXPECT_EQ(qopqoqlar(), (QStringList{"Ctrl", "Alt", "Shift", "K"}));
  karta.setHotkeyMatni("");
  EXPECT_TRUE(qopqoqlar().isEmpty());
}

TEST_F(Karta, RecordingRunsTheClockAnimationsOnceAndStartsAfreshEachTime) {
  karta.setYozilyapti(true);
  EXPECT_EQ(karta.sarlavhaMatni(), "Eshityapman… gapiring");
  EXPECT_EQ(karta.izoh()->text(), "Tugatgach yana bosing");
  EXPECT_EQ(karta.izoh()->palette().color(QPalette::WindowText), U::yozishMatn2);
  EXPECT_EQ(karta.fon(), U::yozishFon);
  EXPECT_EQ(karta.chet(), U::yozishChet);
  EXPECT_FALSE(karta.klavishalar()->isVisible());
  EXPECT_TRUE(karta.tolqin()->isVisible() && karta.taymer()->isVisible());
  EXPECT_TRUE(karta.pulsFaol() && karta.tolqin()->faol());
  EXPECT_EQ(karta.taymer()->text(), "0:00");
  EXPECT_EQ(rejalar.tirik(0.1), 1);

  rejalar.otkaz(40);
  // Repeating the current state must not start a second schedule or reset the time. 40 + 35.4 =
  // 75.4 s shows as 1:15; a restart here would show 0:35.
  karta.setYozilyapti(true);
  EXPECT_EQ(rejalar.tirik(0.1), 1);
  rejalar.otkaz(35.4);
  EXPECT_EQ(karta.taymer()->text(), "1:15");

  karta.setYozilyapti(false);
  EXPECT_EQ(rejalar.tirik(0.1), 0);
  EXPECT_FALSE(karta.pulsFaol() || karta.tolqin()->faol());
  EXPECT_EQ(karta.sarlavhaMatni(), "Bosing va gapiring");
  EXPECT_TRUE(karta.klavishalar()->isVisible());

  // A new recording counts from zero and drops the fraction: 2.15 s shows as 0:02.
  karta.setYozilyapti(true);
  EXPECT_EQ(karta.taymer()->text(), "0:00");
  rejalar.otkaz(2.15);
  EXPECT_EQ(karta.taymer()->text(), "0:02");
}

TEST_F(Karta, PulseStaysCentredOnTheCircleAndGrowsToOneAndAHalf) {
  karta.setYozilyapti(true);
  for (QSize olcham : {QSize(640, 92), QSize(300, 92), QSize(900, 92)}) {
    karta.resize(olcham);
    // The new size taken and the pulse under way: grown past the circle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return karta.size() == olcham && karta.puls().width() > 60; }));
    // QRectF gives the exact middle, (50, 46) for a circle at (20, 16) of size 60. QRect::center
    // works in whole pixels and would give (49, 45).
    EXPECT_EQ(karta.puls().center(), QRectF(karta.doira()).center());
    EXPECT_GE(karta.puls().width(), 60);
    // 90 is one and a half times the circle's 60.
    EXPECT_LE(karta.puls().width(), 90);
    EXPECT_GE(karta.pulsShaffofligi(), 0.0);
    EXPECT_LE(karta.pulsShaffofligi(), 0.55);
  }
  // The bars swing within their own heights, centred in the view.
  for (int i = 0; i < 6; ++i) {
    QRectF u = karta.tolqin()->ustun(i);
    EXPECT_EQ(u.left(), i * 8);
    EXPECT_NEAR(u.center().y(), 17, 1e-9);
    // A bar shrinks to no less than 30 % of its full height; the tiny margin absorbs
    // floating-point error.
    EXPECT_GE(u.height(), TolqinView::balandliklar[i] * 0.3 - 1e-9);
    EXPECT_LE(u.height(), TolqinView::balandliklar[i] + 1e-9);
  }
}

TEST_F(Karta, HoverChangesOnlyTheIdleColours) {
  karta.activateWindow();
  QApplication::setActiveWindow(&karta);
  // The enter and leave events are sent directly, so the result does not depend on where the real
  // pointer is.
  QEnterEvent kir(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QEvent chiq(QEvent::Leave);
  QApplication::sendEvent(&karta, &kir);
  EXPECT_EQ(karta.fon(), U::kartaHover);
  EXPECT_EQ(karta.chet(), U::kartaHoverChet);
  QApplication::sendEvent(&karta, &chiq);
  EXPECT_EQ(karta.fon(), U::kartaFon);
  EXPECT_EQ(karta.chet(), U::kartaChet);

  karta.setYozilyapti(true);
  rejalar.otkaz(3);
  // Hovering during a recording must leave the colours, the schedule and the time alone: 3 + 1.15
  // = 4.15 s shows as 0:04.
  QApplication::sendEvent(&karta, &kir);
  EXPECT_EQ(karta.fon(), U::yozishFon);
  EXPECT_EQ(rejalar.tirik(0.1), 1);
  EXPECT_TRUE(karta.pulsFaol());
  rejalar.otkaz(1.15);
  EXPECT_EQ(karta.taymer()->text(), "0:04");
}

TEST_F(Karta, PressesCallOnBosOnceAndAccessibilityAlwaysSucceeds) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&karta);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_EQ(a->text(QAccessible::Name), "Bosing va gapiring");
  ASSERT_NE(a->actionInterface(), nullptr);
  // onBos is still empty here, and calling an empty std::function throws, so both kinds of press
  // have to get through without a handler.
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTest::mouseClick(&karta, Qt::LeftButton, {}, QPoint(200, 40));

  int bosildi = 0;
  karta.onBos = [&] { ++bosildi; };
  QTest::mousePress(&karta, Qt::LeftButton, {}, QPoint(200, 40));
  // The handler runs on the press itself; the release adds nothing, and the right button is
  // ignored.
  EXPECT_EQ(bosildi, 1);
  QTest::mouseRelease(&karta, Qt::LeftButton, {}, QPoint(200, 40));
  QTest::mouseClick(&karta, Qt::RightButton, {}, QPoint(200, 40));
  EXPECT_EQ(bosildi, 1);
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(bosildi, 2);
  karta.setYozilyapti(true);
  // The accessible name follows the title, read through the interface obtained before the state
  // changed.
  EXPECT_EQ(a->text(QAccessible::Name), "Eshityapman… gapiring");
}

}  // namespace
}  // namespace zarvo
