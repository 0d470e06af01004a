#include "ui/asosiy_oyna.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "app/zarvo_uslub.h"
#include "core/defaults.h"
#include "ui/yangilanish_banneri.h"

namespace zarvo {
namespace {

YangilanishBanneri* banner(const AsosiyOyna& o) { return o.oyna()->findChild<YangilanishBanneri*>(); }

bool matnBor(QWidget* w, const QString& matn) {
  for (auto* l : w->findChildren<QLabel*>())
    if (l->isVisibleTo(w) && l->text().contains(matn)) return true;
  for (auto* b : w->findChildren<QAbstractButton*>())
    if (b->isVisibleTo(w) && b->text().contains(matn)) return true;
  return false;
}

QAbstractButton* tugma(QWidget* w, const QString& matn) {
  for (auto* b : w->findChildren<QAbstractButton*>())
    if (b->text() == matn) return b;
  return nullptr;
}

TEST(AsosiyOyna, BolimlarVaOldingaChiqish) {
  AsosiyOyna o;
  EXPECT_EQ(o.oyna(), nullptr);
  EXPECT_EQ(o.joriyBolim(), std::nullopt);

  o.korsat(Bolim::audio);
  ASSERT_NE(o.oyna(), nullptr);
  EXPECT_TRUE(o.oyna()->isVisible());
  EXPECT_EQ(o.joriyBolim(), Bolim::audio);
  EXPECT_EQ(tugma(o.oyna(), "Audio")->isChecked(), true);
  EXPECT_EQ(o.oyna()->windowTitle(), "Zarvo");

  o.oyna()->close();
  EXPECT_FALSE(o.oyna()->isVisible());
  o.oldingaChiqar();
  EXPECT_TRUE(o.oyna()->isVisible());
  EXPECT_EQ(o.joriyBolim(), Bolim::audio);

  o.menyuBolim(2);
  EXPECT_EQ(o.joriyBolim(), Bolim::tarjima);
  for (int yomon : {-1, 3}) {
    o.menyuBolim(yomon);
    EXPECT_EQ(o.joriyBolim(), Bolim::tarjima);
  }

  // The section switch in the toolbar and the menu shortcut.
  tugma(o.oyna(), "Yozish")->click();
  EXPECT_EQ(o.joriyBolim(), Bolim::yozish);
  ASSERT_TRUE(QTest::qWaitForWindowActive(o.oyna()));
  QTest::keyClick(o.oyna(), Qt::Key_2, Qt::ControlModifier);
  EXPECT_EQ(o.joriyBolim(), Bolim::audio);
  EXPECT_EQ(tugma(o.oyna(), "Audio")->isChecked(), true);
}

TEST(AsosiyOyna, OldingaChiqarOynaYoqligidaYozishniOchadi) {
  AsosiyOyna o;
  o.oldingaChiqar();
  ASSERT_NE(o.oyna(), nullptr);
  EXPECT_EQ(o.joriyBolim(), Bolim::yozish);
}

TEST(AsosiyOyna, DiktovkaHolatiVaTugma) {
  AsosiyOyna o;
  int bosildi = 0;
  o.onDiktovka = [&] { ++bosildi; };
  o.diktovkaHolati(true);
  o.hotkeyniOrnat("Ctrl+Shift+Space");
  o.korsat(Bolim::yozish);
  EXPECT_TRUE(matnBor(o.oyna(), "Yozishni toʻxtatish"));
  EXPECT_TRUE(matnBor(o.oyna(), "Ctrl+Shift+Space"));
  o.diktovkaHolati(false);
  EXPECT_TRUE(matnBor(o.oyna(), "Yozishni boshlash"));
  tugma(o.oyna(), "Yozishni boshlash")->click();
  EXPECT_EQ(bosildi, 1);

  AsosiyOyna yangi;
  yangi.korsat(Bolim::yozish);
  EXPECT_TRUE(matnBor(yangi.oyna(), "Ctrl+Alt+D"));
}

TEST(AsosiyOyna, SozlamalarVaFayl) {
  AsosiyOyna o;
  o.menyuSozlamalar();
  ASSERT_NE(o.oyna(), nullptr);
  EXPECT_EQ(o.joriyBolim(), Bolim::yozish);
  ASSERT_NE(o.sozlamalar(), nullptr);
  EXPECT_TRUE(o.sozlamalar()->isVisible());
  QDialog* birinchi = o.sozlamalar();
  o.menyuSozlamalar();
  EXPECT_EQ(o.sozlamalar(), birinchi);
  EXPECT_EQ(o.oyna()->findChildren<QDialog*>().size(), 1);
  birinchi->accept();

  o.studiyagaFayl("/tmp/maruza 1.mp3");
  EXPECT_EQ(o.joriyBolim(), Bolim::audio);
  EXPECT_TRUE(matnBor(o.oyna(), "maruza 1.mp3"));
  EXPECT_EQ(o.studiyaFayli(), std::filesystem::path("/tmp/maruza 1.mp3"));
}

TEST(AsosiyOyna, YangilanishBanneri) {
  Defaults::standard().remove(AsosiyOyna::yopilganKalit);
  AsosiyOyna o;
  int amal = 0;
  o.yangilanishBor({"Yangi versiya bor: 1.2", "Oʻrnatish", [&] { ++amal; }, std::nullopt, std::nullopt});
  o.korsat(Bolim::yozish);
  auto* b = banner(o);
  ASSERT_TRUE(b->isVisible());
  EXPECT_EQ(b->height(), 38);
  EXPECT_TRUE(matnBor(b, "Yangi versiya bor: 1.2"));
  tugma(b, "Oʻrnatish")->click();
  EXPECT_EQ(amal, 1);
  EXPECT_FALSE(tugma(b, "✕")->isVisibleTo(b));

  o.yangilanishYoq();
  EXPECT_FALSE(b->isVisible());

  // A message with a key can be closed, and stays closed.
  o.yangilanishBor({"Zarvo yangilandi", std::nullopt, {}, "salom-1.2", std::nullopt});
  ASSERT_TRUE(b->isVisible());
  o.yangilanishYoq();
  EXPECT_TRUE(b->isVisible());
  tugma(b, "✕")->click();
  EXPECT_FALSE(b->isVisible());
  EXPECT_EQ(Defaults::standard().text(AsosiyOyna::yopilganKalit), "salom-1.2");
  o.yangilanishBor({"Zarvo yangilandi", std::nullopt, {}, "salom-1.2", std::nullopt});
  EXPECT_FALSE(b->isVisible());
  o.yangilanishBor({"Boshqa xabar", std::nullopt, {}, "salom-1.3", BannerXabar::Tugma{"Sayt", {}}});
  EXPECT_TRUE(b->isVisible());
  EXPECT_TRUE(matnBor(b, "Sayt"));
}

TEST(AsosiyOyna, UzunBannerMatniQisqartiriladi) {
  AsosiyOyna o;
  const std::string uzun(400, 'x');
  o.yangilanishBor({uzun, "Ochish", {}, std::nullopt, std::nullopt});
  o.korsat(Bolim::yozish);
  auto* b = banner(o);
  QLabel* yozuv = nullptr;
  for (auto* l : b->findChildren<QLabel*>())
    if (l->toolTip() == QString::fromStdString(uzun)) yozuv = l;
  ASSERT_NE(yozuv, nullptr);
  EXPECT_TRUE(yozuv->text().endsWith(QChar(0x2026)));
  EXPECT_TRUE(tugma(b, "Ochish")->isVisible());
}

}  // namespace
}  // namespace zarvo
