// The one message box: its answers by button, Escape, Return and the window's close, the default
// button of a safe and of a destructive question, and text shown as written.
#include "ui/vidjetlar/xabar_oynasi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

namespace zarvo {
namespace {

// Saves the box's picture under the build's artefacts, named for the platform it was drawn on.
void rasminiSaqla(QMessageBox* m, const QString& nom) {
  // Handles pending layout and paint events first, so the picture shows the finished box.
  QApplication::processEvents();
  EXPECT_TRUE(m->grab().save(QString(ZARVO_ARTEFAKTLAR) + "/xabar_" + nom + "_" + QApplication::platformName() + ".png"));
}

// Matches the whole label and gives null when no button has it. javobBer clicks what it finds, so
// a box passed to it must use the labels named there.
QAbstractButton* tugmasi(QMessageBox* m, const QString& matn) {
  for (QAbstractButton* b : m->buttons())
    if (b->text() == matn) return b;
  return nullptr;
}

// The order gives the numbers shown in the trace of the first test, where a destructive question
// adds 10: Return on one reads 13.
enum class Javob { tasdiq, bekor, escape, enter, yopish };

void javobBer(QMessageBox* m, Javob j) {
  switch (j) {
    case Javob::tasdiq:
      tugmasi(m, "Oʻchirish")->click();
      break;
    case Javob::bekor:
      tugmasi(m, "Bekor qilish")->click();
      break;
    case Javob::escape:
      QTest::keyClick(m, Qt::Key_Escape);
      break;
    case Javob::enter:
      // The key goes to the box, not to a button, so the default button answers.
      QTest::keyClick(m, Qt::Key_Return);
      break;
    case Javob::yopish:
      m->close();
      break;
  }
}

TEST(XabarOynasi, EveryEndAnswersOnceAndOnlyTasdiqConfirms) {
  struct Hol {
    bool xavfli;
    Javob javob;
    bool tasdiqlandi;
  };
  // Return is the answer that changes with xavfli: it confirms a plain question but refuses a
  // destructive one, whose default button is the cancel button.
  for (const Hol& h : {Hol{false, Javob::tasdiq, true}, Hol{false, Javob::bekor, false},
                       Hol{false, Javob::escape, false}, Hol{false, Javob::enter, true},
                       Hol{false, Javob::yopish, false}, Hol{true, Javob::tasdiq, true},
                       Hol{true, Javob::escape, false}, Hol{true, Javob::enter, false}}) {
    SCOPED_TRACE(static_cast<int>(h.javob) + (h.xavfli ? 10 : 0));
    QWidget ota;
    ota.show();
    Xabar x;
    x.matn = "Hammasi oʻchirilsinmi?";
    x.tasdiq = "Oʻchirish";
    x.xavfli = h.xavfli;
    // Keeps each answer in turn, so a callback called twice fails the comparison even if both
    // answers agree.
    std::vector<bool> javoblar;
    QPointer<QMessageBox> m = xabarOch(x, &ota, [&](bool t) { javoblar.push_back(t); });
    ASSERT_TRUE(m->isVisible());
    EXPECT_EQ(m->windowModality(), Qt::WindowModal);
    EXPECT_EQ(m->defaultButton()->text(), h.xavfli ? "Bekor qilish" : "Oʻchirish");
    if (h.javob == Javob::tasdiq) rasminiSaqla(m, h.xavfli ? "xavfli" : "savol");
    javobBer(m, h.javob);
    EXPECT_EQ(javoblar, std::vector<bool>{h.tasdiqlandi});
    QTest::qWait(0);
    // Deferred deletions are not handled by an ordinary sendPostedEvents or processEvents call at
    // this level, so they are asked for by type.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m.isNull()) << "the box is deleted once closed";
  }
}

// Text from outside (an address, a provider's message) is never markup; a plain message has one
// button, which Escape presses.
TEST(XabarOynasi, PlainMessageShowsTextAsWritten) {
  QWidget ota;
  ota.show();
  Xabar x;
  x.tur = Xabar::Tur::ogohlantirish;
  x.matn = "<b>qalin</b>";
  x.izoh = "<a href=\"http://x\">havola</a>";
  bool tugadi = false;
  QMessageBox* m = xabarOch(x, &ota, [&](bool t) {
    // A message with nothing to confirm still calls back, with false.
    EXPECT_FALSE(t);
    tugadi = true;
  });
  ASSERT_EQ(m->buttons().size(), 1);
  EXPECT_EQ(m->buttons()[0]->text(), "Yopish");
  int yozuvlar = 0;
  for (QLabel* l : m->findChildren<QLabel*>()) {
    // Skips labels without text, such as one that holds only an icon.
    if (l->text().isEmpty()) continue;
    ++yozuvlar;
    EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
    EXPECT_FALSE(l->openExternalLinks());
  }
  // The two texts, matn and izoh; this also proves that the loop checked something.
  EXPECT_EQ(yozuvlar, 2);
  rasminiSaqla(m, "oddiy");
  QTest::keyClick(m, Qt::Key_Escape);
  EXPECT_TRUE(tugadi);
}

TEST(XabarOynasi, AskingWaitsForTheAnswer) {
  for (Javob j : {Javob::tasdiq, Javob::escape}) {
    QWidget ota;
    ota.show();
    Xabar x;
    x.matn = "Toʻxtatilsinmi?";
    x.tasdiq = "Oʻchirish";
    // Has to be queued before xabarSora, which does not return until the box is answered; the
    // timer fires inside its event loop.
    QTimer::singleShot(0, [j] {
      auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(m, nullptr);
      javobBer(m, j);
    });
    EXPECT_EQ(xabarSora(x, &ota), j == Javob::tasdiq);
    // The box is already gone when xabarSora returns, with no further turn of the event loop.
    EXPECT_EQ(ota.findChild<QMessageBox*>(), nullptr);
  }
}

}  // namespace
}  // namespace zarvo
