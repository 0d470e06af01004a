// Menyu: the main window's menu bar, with Uzbek titles and the usual Ctrl shortcuts: "Zarvo",
// "Fayl", "Tahrir", "Koʻrinish", "Oyna".
//
// Six items reach the main-window controller through MenyuAmallari (about, settings, open a file,
// and one item per section, which passes its tag). "Fayl" also holds the tray's items over the same
// actions (StatusMenyu::Amallar), so that a desktop without a tray reaches them: the dictation item
// and the kept-audio retry, whose titles are asked again each time "Fayl" opens and which is enabled
// only while there is something to retry; the tray's "Oynani ochish" is "Koʻrinish"'s first item and
// its "Chiqish" is "Zarvodan chiqish". The editing items act on the focused text field of the
// application (line edits and text editors) and do nothing elsewhere; the window items act on the
// active window. Each menu and item has a mnemonic (Alt+letter on the bar, the letter in an open
// menu), and F10 opens the first menu. Main thread only; build once per menu bar.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "app/status_menyu.h"

class QMenuBar;
class QWidget;

namespace zarvo {

struct MenyuAmallari {
  struct Bolim {
    QString nom;
    int tag;
  };
  std::function<void()> sozlamalar;
  std::function<void()> faylOch;
  // The items of "Koʻrinish" in order; item i gets Ctrl+(i+1) and calls bolim with its tag.
  std::vector<Bolim> bolimlar;
  std::function<void(int tag)> bolim;
  // The about box, over the given window (none when no window of ours is active).
  std::function<void(QWidget* ustida)> haqida;
  // The tray's actions; an empty one leaves its item doing nothing.
  StatusMenyu::Amallar diktovka;
};

namespace Menyu {
void qur(QMenuBar& bar, const MenyuAmallari& amallar);
}

}  // namespace zarvo
