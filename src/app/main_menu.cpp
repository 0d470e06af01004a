/*
 * Fills a menu bar with five menus whose items act on the given handlers, the focused text field
 * or the active window. One helper makes the items, tying title, shortcut and action together.
 * Handlers are copied into the items, so the caller's set need not outlive the build. The target
 * window and text field are looked up when an item fires, not when the menus are built, and the
 * dictation titles are asked for as their menu opens.
 */
#include "app/main_menu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QTextEdit>

#include "platform/qt/qt_ilova.h"
#include "platform/qt/qt_matnlari.h"

namespace zarvo {
namespace {

// The menu owns the returned action, and the connection ends with it. An empty amal is accepted
// and leaves an item that does nothing when chosen.
QAction* band(QMenu* menyu, const QString& nom, QKeySequence tugmalar, std::function<void()> amal) {
  QAction* a = menyu->addAction(nom);
  if (!tugmalar.isEmpty()) a->setShortcut(tugmalar);
  QObject::connect(a, &QAction::triggered, a, [amal = std::move(amal)] {
    if (amal) amal();
  });
  return a;
}

// The editing commands, sent to whichever text field has the focus.
enum class Tahrir { undo, redo, cut, copy, paste, pastePlain, del, selectAll };

// Finds the field's type by casting the focused widget. With no focus the casts give null and
// nothing happens.
void tahrirla(Tahrir t) {
  QWidget* w = QApplication::focusWidget();
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    switch (t) {
      case Tahrir::undo: e->undo(); break;
      case Tahrir::redo: e->redo(); break;
      case Tahrir::cut: e->cut(); break;
      case Tahrir::copy: e->copy(); break;
      case Tahrir::paste:
      // A line edit holds only plain text, so both kinds of paste are the same here.
      case Tahrir::pastePlain: e->paste(); break;
      case Tahrir::del: e->del(); break;
      case Tahrir::selectAll: e->selectAll(); break;
    }
    return;
  }
  // Generic because QTextEdit and QPlainTextEdit have these methods under the same names but no
  // common base class that declares them.
  auto matnMaydoni = [t](auto* e) {
    switch (t) {
      case Tahrir::undo: e->undo(); break;
      case Tahrir::redo: e->redo(); break;
      case Tahrir::cut: e->cut(); break;
      case Tahrir::copy: e->copy(); break;
      case Tahrir::paste: e->paste(); break;
      case Tahrir::pastePlain:
        // insertPlainText changes the text even in a read-only field, so that has to be checked
        // here; paste() makes the check itself.
        if (!e->isReadOnly()) e->insertPlainText(QApplication::clipboard()->text());
        break;
      case Tahrir::del:
        if (!e->isReadOnly()) {
          // textCursor() returns a copy: the removal through it changes the document, and setting
          // it back moves the visible cursor to match. Without a selection nothing is removed.
          QTextCursor c = e->textCursor();
          c.removeSelectedText();
          e->setTextCursor(c);
        }
        break;
      case Tahrir::selectAll: e->selectAll(); break;
    }
  };
  if (auto* e = qobject_cast<QTextEdit*>(w)) matnMaydoni(e);
  else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) matnMaydoni(e);
}

// The active window, or the menu bar's own while none of ours is active.
using OynaTopuvchi = std::function<QWidget*()>;

void zarvoMenyusi(QMenuBar& bar, const MenyuAmallari& amallar, const OynaTopuvchi& oyna) {
  QMenu* m = bar.addMenu("&Zarvo");
  band(m, "Zarvo &haqida", {}, [oyna, haqida = amallar.haqida] {
    // Taken before the box opens, as the box itself would then be the active window. The guarded
    // pointer turns null if the window is destroyed while haqida runs.
    QPointer<QWidget> ustida = oyna();
    if (haqida) haqida(ustida);
    // As the box ends, the window it covered takes the keyboard again (not every window manager
    // hands it back by itself).
    if (ustida) ustida->activateWindow();
  });
  m->addSeparator();
  band(m, "&Sozlamalar…", QKeySequence(Qt::CTRL | Qt::Key_Comma), amallar.sozlamalar);
  m->addSeparator();
  band(m, "Zarvodan &chiqish", QKeySequence(Qt::CTRL | Qt::Key_Q), ilovadanChiq);
}

void faylMenyusi(QMenuBar& bar, const MenyuAmallari& amallar, const OynaTopuvchi& oyna) {
  QMenu* m = bar.addMenu("&Fayl");
  band(m, "&Ochish…", QKeySequence(Qt::CTRL | Qt::Key_O), amallar.faylOch);
  m->addSeparator();
  // Though d is a reference, the lambda below captures it by value and so keeps its own copy of
  // the actions.
  const StatusMenyu::Amallar& d = amallar.diktovka;
  QAction* diktovka = band(m, "&Diktovka", {}, d.toggle);
  QAction* qayta = band(m, "&Saqlangan ovozni matnga oʻgirish", {}, d.qaytaUrin);
  // Stays disabled until the menu opens and qaytaHolati reports something to retry; without that
  // callback it is never enabled.
  qayta->setEnabled(false);
  // Runs just before the menu is shown, so the titles and the enabled state are current each time.
  // The "&" put in front makes the title's first letter its mnemonic.
  QObject::connect(m, &QMenu::aboutToShow, m, [diktovka, qayta, d] {
    if (d.diktovkaNomi) diktovka->setText("&" + QString::fromStdString(d.diktovkaNomi()));
    if (!d.qaytaHolati) return;
    auto [bor, nom] = d.qaytaHolati();
    qayta->setText("&" + QString::fromStdString(nom));
    qayta->setEnabled(bor);
  });
  m->addSeparator();
  band(m, "Oynani &yopish", QKeySequence(Qt::CTRL | Qt::Key_W), [oyna] {
    if (QWidget* w = oyna()) w->close();
  });
}

void tahrirMenyusi(QMenuBar& bar) {
  struct TahrirBandi {
    const char* nom;  // nullptr: a separator
    QKeySequence tugmalar;
    Tahrir amal;
  };
  // Rows are in menu order. In a separator row the key and the command are placeholders that the
  // loop does not read.
  const TahrirBandi bandlar[] = {
      {tahrirSozi::orqagaQaytarish, QKeySequence(Qt::CTRL | Qt::Key_Z), Tahrir::undo},
      {tahrirSozi::qaytarish, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), Tahrir::redo},
      {nullptr, {}, {}},
      {tahrirSozi::kesish, QKeySequence(Qt::CTRL | Qt::Key_X), Tahrir::cut},
      {tahrirSozi::nusxaOlish, QKeySequence(Qt::CTRL | Qt::Key_C), Tahrir::copy},
      {tahrirSozi::qoyish, QKeySequence(Qt::CTRL | Qt::Key_V), Tahrir::paste},
      {"&Uslubsiz qoʻyish", QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_V), Tahrir::pastePlain},
      {tahrirSozi::ochirish, {}, Tahrir::del},
      {nullptr, {}, {}},
      {tahrirSozi::hammasiniTanlash, QKeySequence(Qt::CTRL | Qt::Key_A), Tahrir::selectAll},
  };
  QMenu* m = bar.addMenu("&Tahrir");
  for (const TahrirBandi& b : bandlar) {
    // The command is copied into the lambda, because the table is local and gone by the time an
    // item is chosen.
    if (!b.nom) m->addSeparator();
    else band(m, b.nom, b.tugmalar, [t = b.amal] { tahrirla(t); });
  }
}

void korinishMenyusi(QMenuBar& bar, const MenyuAmallari& amallar) {
  QMenu* m = bar.addMenu("&Koʻrinish");
  // The index sets only the shortcut, while the handler gets the tag, so tags need not be
  // consecutive or start at 0: a first section with tag 7 has Ctrl+1 and passes 7.
  for (size_t i = 0; i < amallar.bolimlar.size(); ++i) {
    const int tag = amallar.bolimlar[i].tag;
    QAction* a = band(m, "&" + amallar.bolimlar[i].nom, QKeySequence(QString("Ctrl+%1").arg(i + 1)),
                      [f = amallar.bolim, tag] {
                        if (f) f(tag);
                      });
    // The tag is also kept on the action, where it can be read without triggering the item.
    a->setData(tag);
  }
}

void oynaMenyusi(QMenuBar& bar, const OynaTopuvchi& oyna) {
  QMenu* m = bar.addMenu("&Oyna");
  band(m, "&Kichraytirish", QKeySequence(Qt::CTRL | Qt::Key_M), [oyna] {
    if (QWidget* w = oyna()) w->showMinimized();
  });
  band(m, "K&attalashtirish", {}, [oyna] {
    QWidget* w = oyna();
    if (!w) return;
    // One item works both ways: a maximized window goes back to its normal size.
    if (w->isMaximized()) w->showNormal();
    else w->showMaximized();
  });
}

// F10 opens the first menu, as on other desktops; the arrows and the mnemonics go on from there.
void f10BirinchiMenyuni(QMenuBar& bar) {
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &bar);
  // The key works only while the bar's own window is active, so F10 in another window does not
  // open this menu.
  f10->setContext(Qt::WindowShortcut);
  QObject::connect(f10, &QShortcut::activated, &bar, [barP = QPointer<QMenuBar>(&bar)] {
    if (barP && !barP->actions().isEmpty()) barP->setActiveAction(barP->actions().first());
  });
}

}  // namespace

// Adds to the bar without clearing it, so a second call on the same bar would double the menus and
// their shortcuts.
void Menyu::qur(QMenuBar& bar, const MenyuAmallari& amallar) {
  // The active window may be a dialog, which the window items then act on. The bar is held by a
  // guarded pointer, so the lookup gives null once the bar is gone, and the callers check for
  // that.
  const OynaTopuvchi oyna = [barP = QPointer<QMenuBar>(&bar)]() -> QWidget* {
    if (QWidget* w = QApplication::activeWindow()) return w;
    return barP ? barP->window() : nullptr;
  };
  zarvoMenyusi(bar, amallar, oyna);
  faylMenyusi(bar, amallar, oyna);
  tahrirMenyusi(bar);
  korinishMenyusi(bar, amallar);
  oynaMenyusi(bar, oyna);
  f10BirinchiMenyuni(bar);
}

}  // namespace zarvo
