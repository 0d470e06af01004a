// The main window with fake sections on the offscreen platform: lazy sections and switching,
// hand-overs, the banner, the settings sheet, the hot key and the one-at-a-time model download.
#include "ui/oyna/asosiy_oyna.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/defaults.h"
#include "support/temp_home.h"
#include "ui/yuklash/download_sheet.h"
#include "support/sahta_rejalar.h"
#include "support/sahta_yuklovchi.h"
#include "accessible_names.h"
#include "sahta_bolimlar.h"
#include "ui/oyna/konteyner_vc.h"
#include "ui/oyna/yangilanish_banneri.h"

namespace zarvo {
namespace {

using test::Jurnal;
using test::SahtaDiktovka;
using test::SahtaSozlamalar;

// A main window whose sections and sheet are fakes that write into jurnal.
struct Sinov {
  Jurnal jurnal;
  ManualClock soat;
  test::SahtaRejalar rejalar{soat};
  test::TempDir dir;
  Defaults saqlangan{dir.path() / "defaults.json"};
  int yuklovchilar = 0;
  // A download that never gets anywhere: the sheet stays open until closed.
  AsosiyOyna o{{test::sahtaBolimlar(jurnal), rejalar.rejalashtiruvchi(), &saqlangan, [this] {
                  ++yuklovchilar;
                  return std::make_unique<test::SahtaYuklovchi>();
                },
                 HotKeyConfig{40, CarbonMod::control | CarbonMod::option, "D"}}};
  SahtaDiktovka* diktovka() { return static_cast<SahtaDiktovka*>(o.diktovka()); }
  SahtaSozlamalar* sozlamalar() { return static_cast<SahtaSozlamalar*>(o.sozlamalar()); }
  QAbstractButton* segment(const QString& nom) {
    for (auto* b : o.oyna()->findChildren<QAbstractButton*>())
      if (b->text() == nom) return b;
    return nullptr;
  }
  std::vector<std::string> jurnalniOl() { return std::exchange(jurnal.yozuv, {}); }
};

using V = std::vector<std::string>;

// No section has a stand-in: parts left empty stop the window's construction, named.
TEST(AsosiyOyna, EmptyPartsAreRefused) {
  Jurnal jurnal;
  AsosiyOynaQismlari q;
  q.bolimlar = test::sahtaBolimlar(jurnal);
  q.bolimlar.studiya = nullptr;
  try {
    AsosiyOyna o(std::move(q));
    ADD_FAILURE() << "empty parts were taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "AsosiyOynaQismlari: boʻsh joylar: bolimlar.studiya, taymer, sozlamalar, tarjimaModeliYuklash, standartHotKey");
  }
}

TEST(AsosiyOyna, SectionsAreMadeOnceWhenFirstNeeded) {
  Sinov s;
  EXPECT_EQ(s.o.oyna(), nullptr);
  s.o.diktovkaHolati(true);
  s.o.korsat(Bolim::audio);
  ASSERT_NE(s.o.oyna(), nullptr);
  EXPECT_TRUE(s.o.oyna()->isVisible());
  EXPECT_EQ(s.o.oyna()->windowTitle(), "Zarvo");
  EXPECT_EQ(test::unnamedControls(s.o.oyna()), "") << "the bar above the sections";
  // The build shows the dictation section first, which learns of the recording at once.
  EXPECT_EQ(s.jurnalniOl(), (V{"diktovka", "yozilyapti", "studiya"}));
  EXPECT_EQ(s.o.joriyBolim(), Bolim::audio);
  EXPECT_TRUE(s.segment("Audio")->isChecked());
  EXPECT_EQ(s.o.konteyner()->joriy(), s.o.studiya());
  EXPECT_EQ(s.diktovka()->hotkey, "Ctrl+Alt+D");

  // Each showing of the translation section looks at the model again.
  s.o.menyuBolim(2);
  s.o.menyuBolim(0);
  s.o.menyuBolim(2);
  EXPECT_EQ(s.jurnalniOl(), (V{"tarjima", "model?", "model?"}));
  for (int yomon : {-1, 3}) s.o.menyuBolim(yomon);
  EXPECT_EQ(s.o.joriyBolim(), Bolim::tarjima);

  // Closing hides; coming forward keeps the section.
  s.o.oyna()->close();
  EXPECT_FALSE(s.o.oyna()->isVisible());
  s.o.oldingaChiqar();
  EXPECT_TRUE(s.o.oyna()->isVisible());
  EXPECT_EQ(s.o.joriyBolim(), Bolim::tarjima);
  EXPECT_TRUE(s.jurnalniOl().empty());

  // The toolbar switch and the menu shortcut.
  s.segment("Yozish")->click();
  EXPECT_EQ(s.o.joriyBolim(), Bolim::yozish);
  EXPECT_EQ(s.o.konteyner()->joriy(), s.o.diktovka());
  ASSERT_TRUE(QTest::qWaitForWindowActive(s.o.oyna()));
  QTest::keyClick(s.o.oyna(), Qt::Key_2, Qt::ControlModifier);
  EXPECT_EQ(s.o.joriyBolim(), Bolim::audio);
  EXPECT_TRUE(s.segment("Audio")->isChecked());
  EXPECT_FALSE(s.segment("Yozish")->isChecked());
}

// A screen reader meets the switch as page tabs, the current one selected, and the menu bar by
// name; the window opens with the keyboard on the section's first control, where the menu's
// choice of a section and the banner's close leave it too, never on the content's unnamed frame.
TEST(AsosiyOyna, AScreenReaderMeetsTabsAndEachSectionsFirstControl) {
  Sinov s;
  s.o.korsat();
  ASSERT_TRUE(QTest::qWaitForWindowActive(s.o.oyna()));
  const auto birinchisi = [&] { return s.o.konteyner()->joriy()->findChild<QWidget*>("boshqaruv"); };
  EXPECT_EQ(QApplication::focusWidget(), birinchisi());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(s.o.oyna()->menuBar())->text(QAccessible::Name), "Menyu");
  for (int tag : {1, 2, 0}) {
    SCOPED_TRACE(tag);
    s.segment("Audio")->setFocus();
    s.o.menyuBolim(tag);
    EXPECT_EQ(QApplication::focusWidget(), birinchisi());
    for (Bolim b : Bolimlar::allCases()) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(s.segment(QString::fromStdString(Bolimlar::nom(b))));
      EXPECT_EQ(a->role(), QAccessible::PageTab);
      EXPECT_EQ(a->state().selected, static_cast<int>(b) == tag) << Bolimlar::nom(b);
    }
    EXPECT_EQ(test::unnamedControls(s.o.oyna()), "");
  }

  s.o.yangilanishBor({"Yangi versiya: 1.2", std::nullopt, {}, "v1.2", std::nullopt});
  QAbstractButton* yopish = nullptr;
  for (auto* t : s.o.konteyner()->banner()->findChildren<QAbstractButton*>())
    if (t->accessibleName() == "Yopish") yopish = t;
  ASSERT_NE(yopish, nullptr);
  EXPECT_EQ(test::unnamedControls(s.o.oyna()), "");
  yopish->setFocus();
  QTest::keyClick(yopish, Qt::Key_Space);
  EXPECT_FALSE(s.o.konteyner()->banner()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), birinchisi());
}

TEST(AsosiyOyna, WithoutAWindowComingForwardOpensDictation) {
  Sinov s;
  s.o.oldingaChiqar();
  ASSERT_NE(s.o.oyna(), nullptr);
  EXPECT_EQ(s.o.joriyBolim(), Bolim::yozish);
  EXPECT_TRUE(s.segment("Yozish")->isChecked());
}

TEST(AsosiyOyna, HandOversReachTheirSections) {
  Sinov s;
  int bosildi = 0;
  s.o.diktovkaAmallari.toggle = [&] { ++bosildi; };
  s.o.studiyagaFayl("/tmp/maruza 1.mp3");
  EXPECT_EQ(s.o.joriyBolim(), Bolim::audio);
  s.o.studiya()->onTarjima("Salom", Til::en);
  EXPECT_EQ(s.o.joriyBolim(), Bolim::tarjima);
  s.o.tarjimagaMatn("Xayr");
  s.o.menyuFaylOch();
  EXPECT_EQ(s.jurnalniOl(), (V{"diktovka", "tinch", "studiya", "fayl /tmp/maruza 1.mp3", "tarjima", "model?",
                               "matn Salom eng_Latn", "model?", "matn Xayr -", "faylTanla"}));
  s.o.diktovka()->onDiktovka();
  EXPECT_EQ(bosildi, 1);
  s.o.diktovkaHolati(true);
  EXPECT_EQ(s.jurnalniOl(), V{"yozilyapti"});
}

TEST(AsosiyOyna, UpdateBanner) {
  Sinov s;
  int amal = 0;
  // Held before the window exists, shown once it is built.
  s.o.yangilanishBor({"Majburiy yangilanish", "Oʻrnatish", [&] { ++amal; }, std::nullopt, std::nullopt});
  s.o.korsat();
  YangilanishBanneri* b = s.o.konteyner()->banner();
  ASSERT_TRUE(b->isVisible());
  EXPECT_EQ(b->height(), 38);
  EXPECT_EQ(b->yozuv()->toolTip(), "Majburiy yangilanish");
  QAbstractButton* ornat = nullptr;
  for (auto* t : b->findChildren<QAbstractButton*>())
    if (t->text() == "Oʻrnatish") ornat = t;
  ASSERT_NE(ornat, nullptr);
  // A screen reader on the button hears the message, which the strip may cut short.
  EXPECT_EQ(ornat->accessibleDescription(), "Majburiy yangilanish");
  ornat->click();
  EXPECT_EQ(amal, 1);
  QAbstractButton* yopish = nullptr;
  for (auto* t : b->findChildren<QAbstractButton*>())
    if (t->accessibleName() == "Yopish") yopish = t;
  ASSERT_NE(yopish, nullptr);
  EXPECT_FALSE(yopish->isVisibleTo(b));
  s.o.yangilanishYoq();
  EXPECT_FALSE(b->isVisible());

  // An announcement with a key survives yangilanishYoq; once closed it stays closed.
  s.o.yangilanishBor({"Yangi versiya: 1.2", std::nullopt, {}, "v1.2", BannerXabar::Tugma{"Sayt", {}}});
  ASSERT_TRUE(b->isVisible());
  s.o.yangilanishYoq();
  EXPECT_TRUE(b->isVisible());
  yopish->click();
  EXPECT_FALSE(b->isVisible());
  EXPECT_EQ(s.saqlangan.text(YangilanishBanneri::yopilganKalit), "v1.2");
  s.o.yangilanishBor({"Yangi versiya: 1.2", std::nullopt, {}, "v1.2", std::nullopt});
  EXPECT_FALSE(b->isVisible());
  // Another key is shown and, closed, replaces the first.
  s.o.yangilanishBor({"Yangi versiya: 1.3", std::nullopt, {}, "v1.3", std::nullopt});
  EXPECT_TRUE(b->isVisible());
  yopish->click();
  EXPECT_EQ(s.saqlangan.text(YangilanishBanneri::yopilganKalit), "v1.3");

  // A window built later (after a restart, over what the file keeps) does not show the closed key either.
  Sinov keyin;
  keyin.saqlangan.setText(YangilanishBanneri::yopilganKalit,
                          Defaults(s.saqlangan.file()).text(YangilanishBanneri::yopilganKalit).value_or(""));
  keyin.o.yangilanishBor({"Yangi versiya: 1.3", std::nullopt, {}, "v1.3", std::nullopt});
  keyin.o.korsat();
  EXPECT_FALSE(keyin.o.konteyner()->banner()->isVisible());
}

TEST(AsosiyOyna, LongBannerTextIsElidedAndTheButtonsStay) {
  Sinov s;
  const std::string uzun = "Yangilanish " + std::string(400, 'x');
  s.o.yangilanishBor({uzun, "Ochish", {}, "k", BannerXabar::Tugma{"Sayt", {}}});
  s.o.korsat();
  YangilanishBanneri* b = s.o.konteyner()->banner();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(s.o.oyna()));
  EXPECT_TRUE(b->yozuv()->text().endsWith(QChar(0x2026)));
  EXPECT_TRUE(b->yozuv()->text().startsWith("Yangilanish x"));
  EXPECT_EQ(b->yozuv()->toolTip(), QString::fromStdString(uzun));
  for (auto* t : b->findChildren<QAbstractButton*>()) {
    EXPECT_TRUE(t->isVisible()) << t->text().toStdString();
    EXPECT_TRUE(b->rect().contains(t->geometry())) << t->text().toStdString();
    EXPECT_LE(b->yozuv()->geometry().right(), t->geometry().left()) << t->text().toStdString();
  }
  EXPECT_TRUE(s.o.oyna()->grab().save(QString(ZARVO_ARTEFAKTLAR) + "/oyna_banner_offscreen.png"));
}

TEST(AsosiyOyna, SettingsSheetOpensOnceOverTheWindow) {
  Sinov s;
  s.o.sozlamalarniOch();
  EXPECT_EQ(s.o.oyna(), nullptr);

  HotKeyConfig k{54, CarbonMod::control | CarbonMod::shift, "C"};
  s.o.hotkeyniOrnat(k);
  s.o.menyuSozlamalar();
  ASSERT_NE(s.sozlamalar(), nullptr);
  EXPECT_TRUE(s.sozlamalar()->isVisible());
  EXPECT_EQ(s.sozlamalar()->windowModality(), Qt::WindowModal);
  EXPECT_EQ(s.sozlamalar()->parentWidget(), s.o.oyna());
  EXPECT_EQ(s.jurnalniOl(), (V{"diktovka", "tinch", "sozlamalar Ctrl+Shift+C"}));

  // The gear while the sheet is open does nothing.
  s.o.oyna()->findChild<QToolButton*>("zarvo.sozlamalar")->click();
  EXPECT_TRUE(s.jurnalniOl().empty());
  SozlamalarOynasi* birinchi = s.o.sozlamalar();
  s.sozlamalar()->u.onYop();
  EXPECT_FALSE(birinchi->isVisible());
  s.o.sozlamalarniOch();
  EXPECT_EQ(s.o.sozlamalar(), birinchi);
  EXPECT_TRUE(birinchi->isVisible());

  s.o.hotkeyniOrnat(HotKeyConfig{40, CarbonMod::control | CarbonMod::option, "D"});
  EXPECT_EQ(s.sozlamalar()->yangilandi, "Ctrl+Alt+D");
  EXPECT_EQ(s.diktovka()->hotkey, "Ctrl+Alt+D");
}

TEST(AsosiyOyna, HotKeySavedFromTheSettings) {
  Sinov s;
  s.o.menyuSozlamalar();
  auto& saqla = s.sozlamalar()->u.onSave;
  const HotKeyConfig yangi{65, CarbonMod::control | CarbonMod::option, "Space"};
  EXPECT_FALSE(saqla(yangi));  // nobody to register it

  std::vector<std::string> soraldi;
  bool javob = false;
  s.o.onHotkeySaqlandi = [&](const HotKeyConfig& c) {
    soraldi.push_back(c.displayString());
    return javob;
  };
  EXPECT_FALSE(saqla(yangi));
  EXPECT_EQ(s.diktovka()->hotkey, "Ctrl+Alt+D");
  javob = true;
  EXPECT_TRUE(saqla(yangi));
  EXPECT_EQ(s.diktovka()->hotkey, "Ctrl+Alt+Space");
  EXPECT_EQ(soraldi, (V{"Ctrl+Alt+Space", "Ctrl+Alt+Space"}));
}

TEST(AsosiyOyna, OneTranslationModelDownloadAtATime) {
  Sinov s;
  s.o.korsat(Bolim::tarjima);
  s.o.tarjima()->onModelKerak();
  ASSERT_NE(s.o.tarjimaYuklovchi(), nullptr);
  DownloadSheet* birinchi = s.o.tarjimaYuklovchi();
  ASSERT_TRUE(QTest::qWaitFor([&] { return birinchi->window() && birinchi->window()->isVisible(); }));
  const QPointer<QDialog> birinchiOyna = birinchi->window();
  s.o.tarjima()->onModelKerak();
  EXPECT_EQ(s.yuklovchilar, 1);
  EXPECT_EQ(s.o.tarjimaYuklovchi(), birinchi);

  // Closed without the model: forgotten, and the next request starts anew.
  s.jurnalniOl();
  birinchi->closePressed();
  EXPECT_EQ(s.o.tarjimaYuklovchi(), nullptr);
  EXPECT_TRUE(s.jurnalniOl().empty());
  s.o.tarjima()->onModelKerak();
  EXPECT_EQ(s.yuklovchilar, 2);
  const QPointer<QDialog> ikkinchiOyna = s.o.tarjimaYuklovchi()->window();
  s.o.tarjimaYuklovchi()->closePressed();
  // A closed sheet is let go from the event loop, before the window it sits on ends with the test.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !birinchiOyna && !ikkinchiOyna; }));
}

TEST(AsosiyOyna, TitledWindowsDecideTheTrayState) {
  Sinov s;
  s.o.korsat();
  EXPECT_TRUE(AsosiyOyna::titliOynaKorinadi());
  QWidget qalqib(nullptr, Qt::ToolTip);
  qalqib.show();
  s.o.oyna()->close();
  EXPECT_FALSE(AsosiyOyna::titliOynaKorinadi());
  s.o.donatOch();
  EXPECT_TRUE(AsosiyOyna::titliOynaKorinadi());
}

}  // namespace
}  // namespace zarvo
