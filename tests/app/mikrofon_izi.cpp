// Linked into the test application: what the windows say about the microphone is written to the
// application log, "ruxsat banneri: «<text>»" (or "ruxsat banneri: yashirin") for the dictation
// section's banner, "ruxsat yordami: «<text>»" (its paragraphs on one line) for the help its
// button opens while that is shown, and "sozlamalar mikrofoni: «<text>»" for the line under the
// settings' microphone choice while it is shown, each time one changes, so that end-to-end tests
// can check that they agree from outside the process. Read five times a second.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <optional>
#include <string>

#include "holat_izi.h"
#include "ui/diktovka/diktovka_vc.h"
#include "ui/diktovka/ruxsat_banneri.h"

namespace {

std::optional<std::string> bannerHolati() {
  for (QWidget* w : QApplication::allWidgets()) {
    auto* vc = dynamic_cast<zarvo::DiktovkaVC*>(w);
    if (!vc) continue;
    const zarvo::RuxsatBanneri* b = vc->banner();
    return "ruxsat banneri: " + (b->isVisible() ? "«" + b->matn()->text().toStdString() + "»" : std::string("yashirin"));
  }
  return std::nullopt;
}

std::optional<std::string> yordamHolati() {
  for (QWidget* w : QApplication::allWidgets()) {
    auto* vc = dynamic_cast<zarvo::DiktovkaVC*>(w);
    if (!vc || !vc->yordamOynasi() || !vc->yordamOynasi()->isVisible()) continue;
    return "ruxsat yordami: «" + vc->yordamOynasi()->text().simplified().toStdString() + "»";
  }
  return std::nullopt;
}

std::optional<std::string> sozlamalarHolati() {
  for (QWidget* w : QApplication::allWidgets()) {
    if (w->objectName() != QLatin1String("micWarning") || !w->isVisible()) continue;
    if (auto* yozuv = qobject_cast<QLabel*>(w)) return "sozlamalar mikrofoni: «" + yozuv->text().toStdString() + "»";
  }
  return std::nullopt;
}

void mikrofonniKuzat() {
  zarvo::test::holatniKuzat(bannerHolati);
  zarvo::test::holatniKuzat(yordamHolati);
  zarvo::test::holatniKuzat(sozlamalarHolati);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(mikrofonniKuzat)
