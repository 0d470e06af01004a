// Linked into the test application: what the settings say of the hot key while they are shown is
// written to the application log, "sozlamalar tugmasi: «<keys>» «<way>»" (the keys the chip shows,
// the words for the way in force), each time it changes, so that end-to-end tests can check the
// settings themselves from outside the process. Read five times a second.
#include <QApplication>
#include <QLabel>
#include <optional>
#include <string>

#include "holat_izi.h"

namespace {

// The shown label of that name.
const QLabel* yozuv(const char* nom) {
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == QLatin1String(nom) && w->isVisible()) return qobject_cast<QLabel*>(w);
  return nullptr;
}

std::optional<std::string> tugmaHolati() {
  const QLabel* chip = yozuv("hotkeyChip");
  const QLabel* yol = yozuv("hotkeyYoli");
  if (!chip || !yol) return std::nullopt;
  return "sozlamalar tugmasi: «" + chip->text().toStdString() + "» «" + yol->text().toStdString() + "»";
}

void tugmaniKuzat() { zarvo::test::holatniKuzat(tugmaHolati); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(tugmaniKuzat)
