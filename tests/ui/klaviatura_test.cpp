// The application's own controls from the keyboard, offscreen: each one Tab reaches and a click
// does not (a click leaves no focus ring), Return and Space press it once each, and it shows a
// focus ring while it has the focus.
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "ui/vidjetlar/zarvo_uslub.h"
#include "support/sahta_rejalar.h"
#include "ui/vidjetlar/bosiladigan_yozuv.h"
#include "ui/vidjetlar/tugmacha.h"
#include "ui/diktovka/yozish_kartasi.h"
#include "ui/studiya/hujjat_royxati.h"

namespace zarvo {
namespace {

struct Boshqaruv {
  const char* nom;
  // Builds the control into the window; bosildi counts its presses.
  std::function<QWidget*(QWidget* oyna, int& bosildi)> yasa;
};

TEST(Klaviatura, OwnControlsTakeTabReturnSpaceAndShowTheRing) {
  ManualClock soat;
  test::SahtaRejalar rejalar{soat};
  const Boshqaruv boshqaruvlar[] = {
      {"FonliTugma (asosiy)", [](QWidget* o, int& n) { return U::asosiyTugma("Tarjima", [&n] { ++n; }, 40, 15, o); }},
      {"FonliTugma (ikkilamchi)",
       [](QWidget* o, int& n) { return U::ikkilamchiTugma("Nusxa", [&n] { ++n; }, 38, 15, U::matn, o); }},
      {"Tugmacha",
       [](QWidget* o, int& n) {
         auto* t = new Tugmacha(o);
         QObject::connect(t, &Tugmacha::clicked, [&n] { ++n; });
         return t;
       }},
      {"YozishKartasi",
       [&](QWidget* o, int& n) {
         auto* k = new YozishKartasi(rejalar.rejalashtiruvchi(), soat, o);
         k->onBos = [&n] { ++n; };
         return k;
       }},
      {"HujjatRoyxati",
       [](QWidget* o, int& n) {
         auto* r = new HujjatRoyxati(o);
         r->setFixedSize(300, 60);
         r->toldir({Hujjat{"A", "suhbat.mp3", "/tmp/suhbat.mp3", 95, 0}}, 0);
         r->onOch = [&n](const Hujjat&) { ++n; };
         return r;
       }},
      {"BosiladiganYozuv",
       [](QWidget* o, int& n) {
         auto* y = new BosiladiganYozuv("‹ Audio", U::kok, 16, QFont::Medium, o);
         y->onBos = [&n] { ++n; };
         return y;
       }},
  };
  for (const Boshqaruv& b : boshqaruvlar) {
    SCOPED_TRACE(b.nom);
    QWidget oyna;
    auto* tartib = new QHBoxLayout(&oyna);
    // Something before it to leave the focus on.
    auto* oldingi = U::ikkilamchiTugma("Oldingi", {}, 38, 15, U::matn, &oyna);
    tartib->addWidget(oldingi);
    int bosildi = 0;
    QWidget* w = b.yasa(&oyna, bosildi);
    tartib->addWidget(w);
    oyna.resize(700, 120);
    oyna.show();
    QApplication::setActiveWindow(&oyna);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&oyna));
    oldingi->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(oldingi->hasFocus());

    // The click lands where a real one does: on the innermost widget under the pointer.
    const QPoint orta = w->rect().center();
    QWidget* ostida = w->childAt(orta);
    QTest::mouseClick(ostida ? ostida : w, Qt::LeftButton, {}, ostida ? ostida->mapFrom(w, orta) : orta);
    EXPECT_EQ(bosildi, 1);
    EXPECT_FALSE(w->hasFocus()) << "a click took the focus";
    const QImage tinch = w->grab().toImage();

    QTest::keyClick(oldingi, Qt::Key_Tab);
    ASSERT_TRUE(w->hasFocus()) << "Tab does not reach it";
    EXPECT_NE(w->grab().toImage(), tinch) << "no focus ring";
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(w, k);
    EXPECT_EQ(bosildi, 4);
  }
}

}  // namespace
}  // namespace zarvo
