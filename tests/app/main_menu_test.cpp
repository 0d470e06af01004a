/*
 * Builds the menu bar with Menyu::qur and checks the texts, shortcuts and mnemonics it shows and
 * the callbacks its items reach. The actions from amallar() write into a Chaqiruvlar, so a test
 * triggers an item or sends a key and then reads what was recorded. Tests that send keys first
 * show and activate a window and wait until it is active, since Qt matches shortcuts against the
 * active window. The editing test checks the focused field and the clipboard instead.
 */
#include "app/main_menu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <utility>

namespace zarvo {
namespace {

// The vectors keep arguments in call order, so a wrong tag, a repeated call or a wrong window
// shows up, where a counter would tell only how often.
struct Chaqiruvlar {
  int sozlamalar = 0, faylOch = 0;
  std::vector<int> bolimlar;
  std::vector<QWidget*> haqida;
};

// The lambdas hold c by reference, so it must outlive the menu: each test declares it before the
// bar or window, which is therefore destroyed first.
MenyuAmallari amallar(Chaqiruvlar& c) {
  return {[&c] { ++c.sozlamalar; }, [&c] { ++c.faylOch; }, {{"Yozish", 0}, {"Audio", 1}, {"Tarjima", 2}},
          [&c](int tag) { c.bolimlar.push_back(tag); }, [&c](QWidget* ustida) { c.haqida.push_back(ustida); }, {}};
}

// An item by its shown text (without the mnemonic's marker).
QAction* topil(QMenuBar& bar, const QString& nom) {
  // Each entry of the bar must have a menu, as it is dereferenced unchecked. The whole text must
  // match and the first match wins, so an item whose title changes is found only by its present
  // title.
  for (QAction* m : bar.actions())
    for (QAction* a : m->menu()->actions())
      if (QString(a->text()).remove('&') == nom) return a;
  // Callers that trigger the result at once must name an item that exists.
  return nullptr;
}

TEST(Menyu, BandlarVaTugmalar) {
  Chaqiruvlar c;
  QMenuBar bar;
  Menyu::qur(bar, amallar(c));
  std::vector<std::string> bor;
  // One string per menu lets a single comparison cover order, separators, mnemonics and shortcuts.
  // An item without a shortcut gets no brackets, as "K&attalashtirish" beside
  // "&Kichraytirish[Ctrl+M]".
  for (QAction* m : bar.actions()) {
    std::string qator = m->text().toStdString() + ":";
    for (QAction* a : m->menu()->actions())
      qator += " " + (a->isSeparator() ? std::string("—")
                                        : a->text().toStdString() + (a->shortcut().isEmpty()
                                                                         ? ""
                                                                         : "[" + a->shortcut().toString().toStdString() + "]"));
    bor.push_back(qator);
  }
  // "&" marks each mnemonic: one letter per menu and per item, none twice in a menu.
  const std::vector<std::string> kerak = {
      "&Zarvo: Zarvo &haqida — &Sozlamalar…[Ctrl+,] — Zarvodan &chiqish[Ctrl+Q]",
      "&Fayl: &Ochish…[Ctrl+O] — &Diktovka &Saqlangan ovozni matnga oʻgirish — Oynani &yopish[Ctrl+W]",
      "&Tahrir: &Orqaga qaytarish[Ctrl+Z] &Qaytarish[Ctrl+Shift+Z] — &Kesish[Ctrl+X] &Nusxa olish[Ctrl+C] "
      "Qoʻ&yish[Ctrl+V] &Uslubsiz qoʻyish[Ctrl+Alt+Shift+V] Oʻ&chirish — &Hammasini tanlash[Ctrl+A]",
      "&Koʻrinish: &Yozish[Ctrl+1] &Audio[Ctrl+2] &Tarjima[Ctrl+3]",
      "&Oyna: &Kichraytirish[Ctrl+M] K&attalashtirish",
  };
  EXPECT_EQ(bor, kerak);
  // The section's tag from amallar() travels in the action's data.
  EXPECT_EQ(topil(bar, "Tarjima")->data().toInt(), 2);
}

TEST(Menyu, TugmalarBoshqaruvchigaYetadi) {
  Chaqiruvlar c;
  QMainWindow oyna;
  Menyu::qur(*oyna.menuBar(), amallar(c));
  oyna.show();
  oyna.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&oyna));
  // Pressed out of menu order, so the tags must follow the key and not the order of the calls: 2,
  // 3, 1 give 1, 2, 0.
  for (Qt::Key k : {Qt::Key_2, Qt::Key_3, Qt::Key_1}) QTest::keyClick(&oyna, k, Qt::ControlModifier);
  QTest::keyClick(&oyna, Qt::Key_Comma, Qt::ControlModifier);
  QTest::keyClick(&oyna, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(c.bolimlar, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(c.sozlamalar, 1);
  EXPECT_EQ(c.faylOch, 1);
  topil(*oyna.menuBar(), "Zarvo haqida")->trigger();
  // The callback is handed the window that holds the bar.
  EXPECT_EQ(c.haqida, std::vector<QWidget*>{&oyna});
}

// F10 opens the first menu and Escape closes it; Alt and a menu's letter open that menu, and an
// item's letter chooses it.
TEST(Menyu, KlaviaturadanOchiladi) {
  Chaqiruvlar c;
  QMainWindow oyna;
  Menyu::qur(*oyna.menuBar(), amallar(c));
  oyna.setCentralWidget(new QLineEdit(&oyna));
  oyna.show();
  oyna.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&oyna));
  QMenuBar* bar = oyna.menuBar();
  // Null both when no popup is open and when the popup is not a menu, so it serves as check and as
  // pointer. It is asked anew each time because the popup changes with each key.
  auto ochiqMenyu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };

  QTest::keyClick(&oyna, Qt::Key_F10);
  ASSERT_TRUE(ochiqMenyu());
  EXPECT_EQ(ochiqMenyu(), bar->actions().first()->menu());
  // While a menu is open, keys are sent to the popup itself, not to the window.
  QTest::keyClick(ochiqMenyu(), Qt::Key_Escape);
  EXPECT_FALSE(ochiqMenyu());

  QTest::keyClick(&oyna, Qt::Key_K, Qt::AltModifier);
  ASSERT_TRUE(ochiqMenyu());
  EXPECT_EQ(ochiqMenyu()->title(), "&Koʻrinish");
  // A is the mnemonic of "&Audio", whose tag is 1.
  QTest::keyClick(ochiqMenyu(), Qt::Key_A);
  EXPECT_EQ(c.bolimlar, std::vector<int>{1});
  EXPECT_FALSE(ochiqMenyu());

  QTest::keyClick(&oyna, Qt::Key_Z, Qt::AltModifier);
  ASSERT_TRUE(ochiqMenyu());
  QTest::keyClick(ochiqMenyu(), Qt::Key_S);
  EXPECT_EQ(c.sozlamalar, 1);
}

// The tray's items, by keyboard from "Fayl": their titles are asked as the menu opens, and the
// retry is enabled only while there is something to retry.
TEST(Menyu, TraydagiBandlarFaylMenyusida) {
  Chaqiruvlar c;
  MenyuAmallari a = amallar(c);
  int toggle = 0, qayta = 0;
  std::size_t kutilgan = 0;
  a.diktovka.toggle = [&] { ++toggle; };
  a.diktovka.qaytaUrin = [&] { ++qayta; };
  // Gives whether the retry is enabled and its title, reading kutilgan at each call.
  a.diktovka.qaytaHolati = [&] {
    return std::pair{kutilgan != 0, "Saqlangan ovozni matnga oʻgirish (" + std::to_string(kutilgan) + ")"};
  };
  a.diktovka.diktovkaNomi = [] { return std::string("Diktovka  (Ctrl+Alt+D)"); };
  QMainWindow oyna;
  Menyu::qur(*oyna.menuBar(), a);
  oyna.setCentralWidget(new QLineEdit(&oyna));
  oyna.show();
  oyna.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&oyna));
  auto ochiqMenyu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };

  // The menu is built once and opened twice, so the second round passes only if the state is asked
  // again: the title ends in "(0)", then "(2)".
  for (std::size_t n : {std::size_t(0), std::size_t(2)}) {
    kutilgan = n;
    QTest::keyClick(&oyna, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(ochiqMenyu());
    QAction* band = topil(*oyna.menuBar(), QString::fromStdString(a.diktovka.qaytaHolati().second));
    ASSERT_NE(band, nullptr) << n;
    EXPECT_EQ(band->isEnabled(), n != 0);
    EXPECT_NE(topil(*oyna.menuBar(), "Diktovka  (Ctrl+Alt+D)"), nullptr);
    // The title from qaytaHolati has no "&", yet S must still choose the item once it is enabled.
    QTest::keyClick(ochiqMenyu(), Qt::Key_S);
    // A disabled item is not chosen, so the menu may still be open and would get in the way of the
    // next Alt+F.
    if (ochiqMenyu()) QTest::keyClick(ochiqMenyu(), Qt::Key_Escape);
    // The count runs across rounds: 0 after the first, 1 after the second.
    EXPECT_EQ(qayta, n != 0 ? 1 : 0) << n;
  }
  QTest::keyClick(&oyna, Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(ochiqMenyu());
  QTest::keyClick(ochiqMenyu(), Qt::Key_D);
  EXPECT_EQ(toggle, 1);
}

TEST(Menyu, TahrirFokusdagiMaydonda) {
  Chaqiruvlar c;
  QMainWindow oyna;
  Menyu::qur(*oyna.menuBar(), amallar(c));
  auto* maydon = new QLineEdit("salom dunyo", &oyna);
  oyna.setCentralWidget(maydon);
  oyna.show();
  oyna.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&oyna));
  maydon->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), maydon);

  // Triggers the action directly, without opening a menu, so the field keeps the focus the editing
  // items depend on.
  auto bos = [&](const char* nom) { topil(*oyna.menuBar(), QString::fromUtf8(nom))->trigger(); };
  bos("Hammasini tanlash");
  bos("Kesish");
  EXPECT_EQ(maydon->text(), "");
  EXPECT_EQ(QApplication::clipboard()->text(), "salom dunyo");
  // Pasted twice so that one undo is seen to take back one paste, not empty the field.
  bos("Qoʻyish");
  bos("Qoʻyish");
  EXPECT_EQ(maydon->text(), "salom dunyosalom dunyo");
  bos("Orqaga qaytarish");
  EXPECT_EQ(maydon->text(), "salom dunyo");
  bos("Qaytarish");
  EXPECT_EQ(maydon->text(), "salom dunyosalom dunyo");
  bos("Hammasini tanlash");
  bos("Oʻchirish");
  EXPECT_EQ(maydon->text(), "");
  // Undo in a field does not rename the items.
  EXPECT_NE(topil(*oyna.menuBar(), "Orqaga qaytarish"), nullptr);

  // A rich text editor, with styled text on the clipboard (HTML and its plain form, as a browser
  // copies): "Qoʻyish" keeps the style, "Uslubsiz qoʻyish" takes the plain text alone.
  for (const auto& [amal, qalinmi] : {std::pair{"Qoʻyish", true}, std::pair{"Uslubsiz qoʻyish", false}}) {
    auto* matn = new QTextEdit(&oyna);
    // The window deletes its former central widget, so maydon must not be used from here on.
    oyna.setCentralWidget(matn);
    // A child added to a window already on screen stays hidden until shown, and a hidden widget
    // cannot take the focus.
    matn->show();
    matn->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), matn);
    auto* mime = new QMimeData;
    mime->setHtml("<b>qalin</b>");
    mime->setText("qalin");
    // The clipboard takes ownership of the mime data, hence a new object each round.
    QApplication::clipboard()->setMimeData(mime);
    bos(amal);
    EXPECT_EQ(matn->toPlainText(), "qalin") << amal;
    // A cursor without a selection reports the format of the character before it, so at the end it
    // tells the weight of the pasted text.
    QTextCursor kursor(matn->document());
    kursor.movePosition(QTextCursor::End);
    EXPECT_EQ(kursor.charFormat().fontWeight() == QFont::Bold, qalinmi) << amal;
  }
}

}  // namespace
}  // namespace zarvo
