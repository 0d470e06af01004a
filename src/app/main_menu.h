// Menyu: the main window's menu bar, with Uzbek titles and the usual Ctrl shortcuts: "Zarvo",
// "Fayl", "Tahrir", "Koʻrinish", "Oyna".
//
// Six items reach the main-window controller through MenyuAmallari (about, settings, open a file,
// and one item per section, which passes its tag). The editing items act on the focused text field of the
// application (line edits and text editors) and do nothing elsewhere; the window items act on the
// active window. Titles are fixed; each menu and item has a mnemonic (Alt+letter on the bar, the
// letter in an open menu), and F10 opens the first menu. Main thread only; build once per menu bar.
#pragma once

#include <QString>
#include <functional>
#include <vector>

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
};

namespace Menyu {
void qur(QMenuBar& bar, const MenyuAmallari& amallar);
}

}  // namespace zarvo
