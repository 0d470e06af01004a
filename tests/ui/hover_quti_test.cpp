/*
 * Checks a box widget's hover colours, its press action and the name it gives to assistive
 * technology. Enter and leave events are sent straight to the widget, so no real pointer is
 * needed, and a counting parent shows which presses pass through. The order inside the press test
 * matters: the box is examined without an action first, then again after one is set, using the
 * same accessible interface.
 */
#include "ui/vidjetlar/hover_quti.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace zarvo {
namespace {

// A widget that counts the presses that reach it, as a row's parent list would.
class Ota : public QWidget {
 public:
  int bosishlar = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++bosishlar; }
};

void kir(QWidget* w) {
  QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(w, &e);
}

void chiq(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

TEST(HoverQuti, HoverFonVaChiqqandaShaffof) {
  HoverQuti q;
  q.setFon(Qt::red);
  q.setHoverFon(Qt::blue);
  kir(&q);
  EXPECT_EQ(q.fon(), QColor(Qt::blue));
  chiq(&q);
  // Not the owner's resting colour: the clear one.
  EXPECT_EQ(q.fon(), QColor(Qt::transparent));
}

TEST(HoverQuti, BosishSichqonchaKlaviaturaVaErisim) {
  Ota ota;
  auto* q = new HoverQuti(&ota);
  q->resize(100, 40);
  auto* ichki = new QWidget(q);
  // The order separates the possible rules for the name: the empty label must be skipped, and the
  // nested "Birinchi" must win over "Ikkinchi", which is nearer to the box but added later.
  new QLabel(QString(), ichki);
  new QLabel("Birinchi", ichki);
  new QLabel("Ikkinchi", q);

  // Without an action: presses reach the parent, no button for assistive technology.
  QTest::mousePress(q, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(ota.bosishlar, 1);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(q);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a->role(), QAccessible::Button);
  EXPECT_FALSE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  EXPECT_EQ(q->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(q->bos());

  int bosildi = 0;
  q->setOnBos([&] { ++bosildi; });
  QTest::mousePress(q, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(bosildi, 1);
  EXPECT_EQ(ota.bosishlar, 1);

  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_EQ(a->text(QAccessible::Name), "Birinchi");
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(bosildi, 2);

  EXPECT_EQ(q->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  // Each key presses once: two presses so far, by mouse and by the accessible action, plus three
  // keys make five.
  for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(q, k);
  EXPECT_EQ(bosildi, 5);
}

TEST(HoverQuti, YozuvsizQutiNomsiz) {
  HoverQuti q;
  new QLabel(QString(), &q);
  new QWidget(&q);
  EXPECT_EQ(q.yozuvi(), QString());
}

}  // namespace
}  // namespace zarvo
