// The main window of the built application under the test X server: it opens on the dictation
// section, switches sections from the menu keys, opens the settings sheet with the keyboard focus
// and the donation window from it, tells where Zarvo lives on when its last window closes, the hot key still dictates
// while it is open, and the tray's retry of kept audio is in its menu bar. Screenshots of each state go to <build>/artefacts.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "app/diktovka_tarixi.h"
#include "app/ilova_jarayoni.h"
#include "app/saqlanmagan_ovoz.h"
#include "core/atomic_file.h"
#include "core/yollar.h"
#include "platform/dbus/bildirishnoma_serveri.h"
#include "platform/x11/x11_test_clients.h"
#include "support/kutish.h"

namespace zarvo {
namespace {

// The application with its window open on the dictation section and holding the keyboard focus.
class OynaE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
    ilova_ = std::make_unique<test::IlovaJarayoni>(ZARVO_SINOV_ILOVASI, std::vector<std::string>{"--autostart"});
    ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
    // The test server has no tray: the window opens at start.
    ASSERT_TRUE(test::oynaniKut("Zarvo"));
    ASSERT_TRUE(test::fokusda("Zarvo"));
  }

  // The window's settled picture, saved as fayl; with oldingi (an earlier screenshot's file), one
  // that differs from it.
  static std::string rasm(const std::string& nom, const std::string& fayl, const std::string& oldingi = "") {
    auto yol = test::tinchRasm(nom, fayl,
                               oldingi.empty() ? std::nullopt : std::optional(test::artefaktlar() / oldingi));
    EXPECT_TRUE(yol) << nom;
    return yol ? readWholeFile(*yol).value_or("") : "";
  }

  test::IlovaMuhiti muhit_;
  // The desktop's notification server, on the session bus the application is given.
  test::BildirishnomaServeri bildirishnoma_{ZARVO_SAHTA_BILDIRISHNOMA};
  test::ScopedEnv bus_{"DBUS_SESSION_BUS_ADDRESS", bildirishnoma_.manzil()};
  std::unique_ptr<test::IlovaJarayoni> ilova_;
};

TEST_F(OynaE2E, OpensOnDictationAndSwitchesSections) {
  auto oyna = test::oynaniTop("Zarvo");
  ASSERT_TRUE(oyna);
  EXPECT_EQ(oyna->eni, 900);
  EXPECT_GT(oyna->boyi, 640);
  std::set<std::string> rasmlar{rasm("Zarvo", "oyna-yozish.png")};
  test::tugmalarBos({XK_Control_L, XK_2});
  rasmlar.insert(rasm("Zarvo", "oyna-audio.png", "oyna-yozish.png"));
  test::tugmalarBos({XK_Control_L, XK_3});
  rasmlar.insert(rasm("Zarvo", "oyna-tarjima.png", "oyna-audio.png"));
  test::tugmalarBos({XK_Control_L, XK_1});
  rasmlar.insert(rasm("Zarvo", "oyna-yozish.png", "oyna-tarjima.png"));
  // Three sections, three different pictures; back on dictation the first one again.
  EXPECT_EQ(rasmlar.size(), 3u);
}

TEST_F(OynaE2E, SettingsSheetAndDonationWindow) {
  test::tugmalarBos({XK_Control_L, XK_comma});
  ASSERT_TRUE(test::oynaniKut("Sozlamalar"));
  EXPECT_TRUE(test::fokusda("Sozlamalar"));
  rasm("Sozlamalar", "sozlamalar.png");
  rasm("Zarvo", "oyna-sozlamalar.png");
  test::tugmalarBos({XK_Escape});
  ASSERT_TRUE(test::oynaniKut("Sozlamalar", false));
  // The keyboard goes back to the window the sheet was over.
  ASSERT_TRUE(test::fokusda("Zarvo"));

  test::tugmalarBos({XK_Control_L, XK_comma});
  ASSERT_TRUE(test::oynaniKut("Sozlamalar"));
  auto varaq = test::tinchOyna("Sozlamalar");
  ASSERT_TRUE(varaq);
  // "♥  Donat qilish" sits 24 from the left in the 74-high bottom bar.
  ASSERT_TRUE(test::oynadaBos("Sozlamalar", 24 + 40, varaq->boyi - 37));
  ASSERT_TRUE(test::oynaniKut("Donat qilish"));
  EXPECT_TRUE(test::oynaniTop("Sozlamalar"));
  auto donat = test::oynaniTop("Donat qilish");
  EXPECT_EQ(donat->eni, 420);
  EXPECT_EQ(donat->boyi, 430);
  ASSERT_TRUE(test::fokusda("Donat qilish"));
  rasm("Donat qilish", "donat.png");
  test::tugmalarBos({XK_Return});
  EXPECT_TRUE(test::oynaniKut("Donat qilish", false));
  EXPECT_TRUE(test::oynaniTop("Sozlamalar"));
}

// The main window closed while the donation window stays: still a window; then none. With no tray
// the desktop is told once in the run, in a notification, that the hot key still records, how to
// open the window and how to quit; the log says where Zarvo lives on each time.
TEST_F(OynaE2E, WithNoTrayTheLastWindowsCloseIsToldOnce) {
  test::tugmalarBos({XK_Control_L, XK_comma});
  ASSERT_TRUE(test::oynaniKut("Sozlamalar"));
  auto varaq = test::tinchOyna("Sozlamalar");
  ASSERT_TRUE(varaq);
  ASSERT_TRUE(test::oynadaBos("Sozlamalar", 24 + 40, varaq->boyi - 37));
  ASSERT_TRUE(test::oynaniKut("Donat qilish"));
  ASSERT_TRUE(test::oynaniYop("Sozlamalar"));
  ASSERT_TRUE(test::oynaniKut("Sozlamalar", false));
  const std::string fonda = "oynalar yopildi — tray yoʻq; Zarvo fonda ishlayapti, Ctrl+Alt+D diktovkani boshlaydi";
  ASSERT_TRUE(test::oynaniYop("Zarvo"));
  ASSERT_TRUE(test::oynaniKut("Zarvo", false));
  ASSERT_TRUE(test::oynaniYop("Donat qilish"));
  ASSERT_TRUE(test::logdaKut(fonda)) << test::logMatni();
  ASSERT_TRUE(test::logdaKut("bildirishnoma koʻrsatildi (1)")) << test::logMatni();
  // Written once: after the donation window, not after the main window.
  auto sanoq = [&] {
    const std::string log = test::logMatni();
    int n = 0;
    for (auto i = log.find(fonda); i != std::string::npos; i = log.find(fonda, i + 1)) ++n;
    return n;
  };
  EXPECT_EQ(sanoq(), 1) << test::logMatni();
  EXPECT_EQ(test::logMatni().find("trayda"), std::string::npos);
  const auto aytilgan = bildirishnoma_.bildirishnomalar();
  ASSERT_EQ(aytilgan.size(), 1u);
  EXPECT_EQ(aytilgan[0].first, "Zarvo fonda ishlashda davom etadi");
  EXPECT_TRUE(aytilgan[0].second.starts_with("Ctrl+Alt+D tugmalari hali ham diktovkani boshlaydi.")) << aytilgan[0].second;

  // Started again, the running copy brings its window back; closed again, it is logged, not told.
  {
    test::IlovaJarayoni ikkinchi(ZARVO_SINOV_ILOVASI, {});
    ASSERT_TRUE(test::oynaniKut("Zarvo"));
    EXPECT_TRUE(ikkinchi.tugashiniKut());
  }
  ASSERT_TRUE(test::oynaniYop("Zarvo"));
  ASSERT_TRUE(test::waitFor([&] { return sanoq() == 2; }, 20)) << test::logMatni();
  EXPECT_EQ(bildirishnoma_.bildirishnomalar().size(), 1u);
  EXPECT_TRUE(ilova_->tirikmi());
}

TEST_F(OynaE2E, TheHotKeyDictatesWithTheWindowOpen) {
  test::hotkeyBos();
  ASSERT_TRUE(test::logdaKut("record start: ok")) << test::logMatni();
  // Sound, not time: the test server's sine source delivers in bursts up to 2 s apart.
  ASSERT_TRUE(test::logdaKut("mikrofon: birinchi namunalar keldi")) << test::logMatni();
  // The recording card animates, so its picture never settles: taken as it is.
  EXPECT_TRUE(test::ekranRasmi("Zarvo", "oyna-yozilyapti.png"));
  // The application takes presses less than 0.4 s apart for one (a key's auto-repeat): a lower
  // bound, not a guess at its speed.
  test::kut(0.5);
  test::hotkeyBos();
  ASSERT_TRUE(test::waitFor([] { return !DiktovkaTarixi(Yollar::diktovkaTarixi()).oqi().empty(); }, 20))
      << test::logMatni();
  EXPECT_EQ(DiktovkaTarixi(Yollar::diktovkaTarixi()).oqi().at(0).matn, "Salom, dunyo");
  EXPECT_TRUE(test::oynaniTop("Zarvo"));
}

// With no tray, the kept audio of a failed dictation is retried from the menu bar, by keyboard
// alone: F10, across to "Fayl", down to the retry item.
TEST(OynaSaqlanganOvozE2E, TheRetryIsInTheMenuBarWithoutATray) {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
  test::IlovaMuhiti muhit;
  std::vector<float> ovoz(16000);
  for (std::size_t i = 0; i < ovoz.size(); ++i) ovoz[i] = 0.3f * float(std::sin(double(i) * 0.1));
  ASSERT_TRUE(SaqlanmaganOvoz::saqla(ovoz, Yollar::saqlanmagan(), Clock::system().wall()));
  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  ASSERT_TRUE(test::logdaKut("saqlanmagan ovoz: 1")) << test::logMatni();
  ASSERT_TRUE(test::logdaKut("tizim tray'i yoʻq")) << test::logMatni();
  ASSERT_TRUE(test::oynaniKut("Zarvo"));
  ASSERT_TRUE(test::fokusda("Zarvo"));
  // "Fayl": "Ochish…", a separator, "Diktovka", then the retry.
  test::tugmalarBos({XK_F10});
  ASSERT_TRUE(test::popupniKut("Zarvo"));
  test::tugmalarBos({XK_Right});
  test::tugmalarBos({XK_Down});
  test::tugmalarBos({XK_Down});
  test::tugmalarBos({XK_Return});
  ASSERT_TRUE(test::logdaKut("saqlangan ovoz: 1 ta qayta urinish (qoʻlda)")) << test::logMatni();
  ASSERT_TRUE(test::logdaKut("saqlangan ovoz: 1 ta matnga oʻgirildi")) << test::logMatni();
  EXPECT_TRUE(test::waitFor([] { return SaqlanmaganOvoz::royxat(Yollar::saqlanmagan()).empty(); }, 10));
  EXPECT_EQ(DiktovkaTarixi(Yollar::diktovkaTarixi()).oqi().at(0).matn, "Salom, dunyo");
}

}  // namespace
}  // namespace zarvo
