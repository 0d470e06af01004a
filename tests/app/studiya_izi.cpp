// Linked into the test application: what the studio's document list holds is written to the
// application log, "studiya roʻyxati: <rows> qator, birinchisi «<name>»" (the top row's file), each
// time it changes, so that end-to-end tests can wait for the list in the window from outside the
// process. The list is looked at five times a second; a change is logged within a fifth of a second.
#include <QApplication>
#include <QWidget>
#include <optional>
#include <string>

#include "holat_izi.h"
#include "ui/studiya/hujjat_royxati.h"

namespace {

std::optional<std::string> royxatHolati() {
  for (QWidget* w : QApplication::allWidgets()) {
    auto* royxat = qobject_cast<zarvo::HujjatRoyxati*>(w);
    if (!royxat) continue;
    const auto& hujjatlar = royxat->hujjatlar();
    std::string holat = "studiya roʻyxati: " + std::to_string(hujjatlar.size()) + " qator";
    if (!hujjatlar.empty()) holat += ", birinchisi «" + hujjatlar.front().manbaNomi + "»";
    return holat;
  }
  return std::nullopt;
}

void royxatniKuzat() { zarvo::test::holatniKuzat(royxatHolati); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(royxatniKuzat)
