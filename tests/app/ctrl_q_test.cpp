#include "app/ctrl_q.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace zarvo {
namespace {

TEST(CtrlQ, QuitsFromAWindowWithoutAMenuOnceAndLeavesOtherKeysAndOwnShortcutsAlone) {
  int chiqish = 0;
  ctrlQBilanChiq([&] { ++chiqish; });

  // A window with no menu, like the model-download window, with the focus in a text field.
  QDialog oyna;
  auto* maydon = new QLineEdit(&oyna);
  oyna.show();
  maydon->setFocus();
  QTest::keyClick(maydon, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(chiqish, 1);
  QTest::keyClick(maydon, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(maydon, Qt::Key_Q);
  EXPECT_EQ(chiqish, 1);
  EXPECT_EQ(maydon->text(), "q");

  // A window whose own action has Ctrl+Q handles it alone.
  QWidget menyuli;
  int ozi = 0;
  auto* amal = new QAction(&menyuli);
  amal->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QObject::connect(amal, &QAction::triggered, [&] { ++ozi; });
  menyuli.addAction(amal);
  menyuli.show();
  menyuli.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&menyuli));
  QTest::keyClick(&menyuli, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(ozi, 1);
  EXPECT_EQ(chiqish, 1);
}

}  // namespace
}  // namespace zarvo
