// The donation window on the offscreen platform: its fixed layout, the copy buttons with the
// clipboard and their revert timers (driven by the fake clock), and Return.
#include "ui/oyna/donat_oyna.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "support/sahta_rejalar.h"

namespace zarvo {
namespace {

// The three sample cards in the order the window lays them out, so index 1 of copyButtons() is the
// VISA card.
std::vector<DonateWindow::Card> kartalar() {
  std::vector<DonateWindow::Card> v = {{"HUMO", "9860 1234 5678 9012", "", QColor(20, 150, 200)},
                                       {"VISA", "4169 0000 1111 2222", "", QColor(35, 45, 125)},
                                       {"UZCARD", "8600 3333 4444 5555", "", QColor(30, 150, 100)}};
  // The plain number is derived from the printed one, so the two cannot disagree: "8600 3333 4444
  // 5555" gives "8600333344445555". The loop takes each card by reference because it fills the
  // vector that is returned.
  for (auto& c : v) c.plain = DonateWindow::digits(c.pretty);
  return v;
}

// Member order matters: the scheduler holds on to the clock and the window is built with the
// scheduler, so each is constructed before its user and destroyed after it. The lookup helpers
// need show() to have run, since window() is null before that. They search afresh on each call, so
// they stay usable after the window is reopened.
struct Sinov {
  ManualClock soat;
  test::SahtaRejalar rejalar{soat};
  DonateWindow d{rejalar.rejalashtiruvchi(), kartalar(), "Aziz Karimov"};

  QLabel* yozuv(const QString& matn) {
    for (auto* l : d.window()->findChildren<QLabel*>())
      if (l->text() == matn) return l;
    return nullptr;
  }
  QPushButton* tugma(const QString& matn) {
    for (auto* b : d.window()->findChildren<QPushButton*>())
      if (b->text() == matn) return b;
    return nullptr;
  }
  std::vector<QString> sarlavhalar() {
    std::vector<QString> v;
    for (auto* b : d.copyButtons()) v.push_back(b->text());
    return v;
  }
};

TEST(DonateWindow, FixedLayout) {
  Sinov s;
  EXPECT_EQ(s.d.window(), nullptr);
  s.d.show();
  QWidget* w = s.d.window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Donat qilish");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->role(), QAccessible::Dialog);
  EXPECT_EQ(w->size(), QSize(420, 430));
  // Equal minimum and maximum sizes mean the user cannot resize the window, which is what lets the
  // test compare absolute positions.
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  // Top-left frames of the measured layout (its numbers are from the bottom edge).
  const std::vector<std::pair<QString, QRect>> joylar = {
      {"Ilova bepul", {24, 22, 372, 24}},
      {"HUMO", {24, 104, 84, 22}},
      {"VISA", {24, 170, 84, 22}},
      {"UZCARD", {24, 236, 84, 22}},
      {"9860 1234 5678 9012", {24, 130, 220, 20}},
      {"4169 0000 1111 2222", {24, 196, 220, 20}},
      {"8600 3333 4444 5555", {24, 262, 220, 20}},
      {"Karta egasi", {24, 320, 200, 14}},
      {"Aziz Karimov", {24, 338, 372, 20}},
  };
  for (const auto& [matn, joy] : joylar) {
    QLabel* l = s.yozuv(matn);
    ASSERT_NE(l, nullptr) << matn.toStdString();
    EXPECT_EQ(l->geometry(), joy) << matn.toStdString();
  }
  ASSERT_EQ(s.d.copyButtons().size(), 3u);
  // Rows are 66 px apart, so the button tops are 128, 194 and 260, each 2 px above its number
  // label. The right edge is 286 + 110 = 396, leaving the same 24 px margin as on the left.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.d.copyButtons()[std::size_t(i)]->geometry(), QRect(286, 128 + 66 * i, 110, 26));
  EXPECT_EQ(s.tugma("Yopish")->geometry(), QRect(296, 380, 100, 30));
  EXPECT_EQ(s.sarlavhalar(), (std::vector<QString>{"Nusxalash", "Nusxalash", "Nusxalash"}));
}

TEST(DonateWindow, CopyPutsDigitsOnlyAndReverts) {
  Sinov s;
  s.d.show();
  EXPECT_EQ(DonateWindow::digits("8600 3333 4444 5555"), "8600333344445555");
  s.d.copyButtons()[1]->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "4169000011112222");
  EXPECT_EQ(s.sarlavhalar(), (std::vector<QString>{"Nusxalash", "Nusxalandi ✓", "Nusxalash"}));
  s.rejalar.otkaz(1.0);
  s.d.copyButtons()[1]->click();  // a second copy brings a second timer
  s.rejalar.otkaz(0.9);
  // The clock stands at 1.9 s. The second copy is only 0.9 s old, yet its title is already back,
  // because a new copy does not cancel the timer of the one before.
  EXPECT_EQ(s.sarlavhalar()[1], "Nusxalash");  // the first timer has fired
  s.d.copyButtons()[1]->click();
  EXPECT_EQ(s.sarlavhalar()[1], "Nusxalandi ✓");
  // This brings the clock to 3.7 s. The first timer needed at most 1.9 s, so the one started at
  // 1.0 s is due by 2.9 s.
  s.rejalar.otkaz(1.8);
  EXPECT_EQ(s.sarlavhalar()[1], "Nusxalash");
}

TEST(DonateWindow, ReopeningDropsTheOldTimers) {
  Sinov s;
  s.d.show();
  s.d.copyButtons()[0]->click();
  s.d.copyButtons()[2]->click();
  s.rejalar.otkaz(0.5);
  s.d.window()->close();
  s.d.show();
  EXPECT_EQ(s.sarlavhalar(), (std::vector<QString>{"Nusxalash", "Nusxalash", "Nusxalash"}));
  EXPECT_TRUE(s.rejalar.faolOraliqlar().empty());
  // A copy right after reopening is not cut short by the timer of the copy before.
  s.d.copyButtons()[0]->click();
  // The clock reaches 2.0 s, by which time a surviving timer from the first copy at 0 s would have
  // reset this title. The new copy is 1.5 s old and must still show its mark.
  s.rejalar.otkaz(1.5);
  EXPECT_EQ(s.sarlavhalar()[0], "Nusxalandi ✓");
}

// A build given no card numbers and no holder shows no made-up ones: no card rows, no holder block.
TEST(DonateWindow, BuildWithoutCardsShowsNone) {
  ManualClock soat;
  test::SahtaRejalar rejalar{soat};
  // Built directly because the fixture always passes three cards and a holder.
  DonateWindow d{rejalar.rejalashtiruvchi(), {}, ""};
  d.show();
  EXPECT_TRUE(d.copyButtons().empty());
  QStringList matnlar;
  for (auto* l : d.window()->findChildren<QLabel*>()) matnlar << l->text();
  EXPECT_TRUE(matnlar.contains("Bu nusxada karta raqamlari berilmagan.")) << matnlar.join(" | ").toStdString();
  EXPECT_FALSE(matnlar.contains("Karta egasi"));
  // Four digits in a row would betray a card number, since the printed form groups them in fours.
  for (const QString& m : matnlar) EXPECT_FALSE(m.contains(QRegularExpression("[0-9]{4}"))) << m.toStdString();
}

TEST(DonateWindow, ReturnAndEscapeClose) {
  for (Qt::Key k : {Qt::Key_Return, Qt::Key_Escape}) {
    Sinov s;
    s.d.show();
    QWidget* w = s.d.window();
    // Keyboard focus needs an active window; without this wait focusWidget() could be null and the
    // key would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // With a copy button focused, Return must still close the window. The pointer is read again
    // after the key, so the widget has to outlive its closing.
    s.d.copyButtons()[0]->setFocus();
    QTest::keyClick(QApplication::focusWidget(), k);
    EXPECT_FALSE(w->isVisible()) << k;
  }
}

}  // namespace
}  // namespace zarvo
