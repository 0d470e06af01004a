// Linked into the test application: what the dictation section's history list shows is written to
// the application log, "tarix: <rows> qator, birinchisi «<text>»" (the first row's text) each time
// it changes, so that end-to-end tests can check the list in the window from outside the process.
// The list is read five times a second; a change is logged within a fifth of a second.
#include <QApplication>
#include <QWidget>
#include <optional>
#include <string>

#include "holat_izi.h"
#include "ui/diktovka/diktovka_vc.h"

namespace {

std::optional<std::string> tarixHolati() {
  for (QWidget* w : QApplication::allWidgets()) {
    auto* vc = dynamic_cast<zarvo::DiktovkaVC*>(w);
    if (!vc) continue;
    const auto& yozuvlar = vc->yozuvlar();
    std::string holat = "tarix: " + std::to_string(yozuvlar.size()) + " qator";
    if (!yozuvlar.empty()) holat += ", birinchisi «" + yozuvlar.front().matn + "»";
    return holat;
  }
  return std::nullopt;
}

void tarixniKuzat() { zarvo::test::holatniKuzat(tarixHolati); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(tarixniKuzat)
