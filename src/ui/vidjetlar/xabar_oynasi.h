// The application's one message box. Every label shows its text as written (a path, an address or
// a provider's message is never rendered as markup or links; Qt would otherwise guess each label's
// format), the buttons carry Uzbek texts, and Escape or the window's close give the cancel/no
// answer: bekor, the only button of a plain message. Return chooses tasdiq, or bekor when tasdiq
// is xavfli. Main thread.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace zarvo {

// The one answer of a plain message; a window that tells a result carries the same button.
inline constexpr const char* kYopishMatni = "Yopish";

struct Xabar {
  enum class Tur { malumot, ogohlantirish, haqida };  // the icon: information, warning, the application's
  Tur tur = Tur::malumot;
  QString sarlavha = "Zarvo";  // the window's title
  QString matn;                // the main line
  QString izoh;                // the lines below it; may be empty
  QString tasdiq;              // the confirming answer; empty: a plain message with bekor alone
  QString bekor;               // the cancel/no answer; empty: "Bekor qilish" beside tasdiq, else "Yopish"
  bool xavfli = false;         // tasdiq removes or stops something
};

// Opens the box window-modal over ota without waiting and deletes it once it has closed; tugadi,
// when given, runs once then: true when tasdiq was chosen, false for any other end. The box is
// returned for its object name and for checks.
QMessageBox* xabarOch(const Xabar& x, QWidget* ota, std::function<void(bool tasdiqlandi)> tugadi = {});

// Shows the box over ota and waits for the answer: true when tasdiq was chosen.
bool xabarSora(const Xabar& x, QWidget* ota);

}  // namespace zarvo
