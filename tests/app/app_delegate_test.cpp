// The delegate around the dictation cycle: its parts, the tray's actions (which the menu bar offers
// too) reaching the cycle, the start line, and the start-up without a tray and on the first run.
#include "app/app_delegate.h"

#include <gtest/gtest.h>

#include "app/saqlanmagan_ovoz.h"
#include "diktovka_sinovi.h"
#include "platform/x11/x11_key_grab.h"

// Last: its macros would break the headers above.
#include <X11/Xlib.h>

namespace zarvo {
namespace {

using test::ovoz;

class AppDelegateTest : public test::DiktovkaSinovi {
 protected:
  AppDelegateTest() { ad = std::make_unique<AppDelegate>(*d, qismlar(), BuyruqQatori{}); }

  AppDelegate::Qismlari qismlar() {
    AppDelegate::Qismlari k;
    k.tray = [this](StatusMenyu::Amallar a) {
      trayAmallari = std::move(a);
      return std::unique_ptr<StatusMenyu>();
    };
    k.hotkey = [this](std::function<void()> bosildi) {
      return std::make_unique<HotKey>(std::move(bosildi), grabOch, sozlamalar, standartHotKey);
    };
    k.login = LoginItem(papka.path() / "autostart" / "zarvo.desktop", "/opt/zarvo/zarvo");
    k.sozlamalar = &sozlamalar;
    k.standartHotKey = standartHotKey;
    k.overlay = &overlay;
    k.korsatYozish = [this] { ++oynaKorsatildi; };
    k.oldingaChiqar = [this] { ++oldingaChiqdi; };
    k.studiyagaFayl = [this](const std::filesystem::path& f) { studiyaga.push_back(f); };
    k.hotkeyniOrnat = [](const HotKeyConfig&) {};
    k.modelTayyormi = [this] { return modelBor; };
    k.modelYoli = [] { return std::nullopt; };
    k.modelYuklashKorsat = [this] { ++modelOynasi; };
    k.bildirishnoma = [this](const std::string& sarlavha, const std::string& matn) {
      bildirishnomalar.emplace_back(sarlavha, matn);
    };
    k.arxitektura = "riscv64";
    k.osMatni = "Linux 6.1.0-test";
    return k;
  }

  HotKey::GrabOchish grabOch = &X11KeyGrab::open;
  std::unique_ptr<AppDelegate> ad;
  StatusMenyu::Amallar trayAmallari;
  int oldingaChiqdi = 0;
  std::vector<std::filesystem::path> studiyaga;
  std::vector<std::pair<std::string, std::string>> bildirishnomalar;
};

TEST_F(AppDelegateTest, AnEmptySeamIsAWiringFaultAtStart) {
  AppDelegate::Qismlari k = qismlar();
  k.tray = nullptr;
  k.arxitektura.clear();
  EXPECT_EQ(k.bosJoylar(), (std::vector<std::string>{"tray", "arxitektura"}));
  EXPECT_THROW(AppDelegate(*d, std::move(k), BuyruqQatori{}), std::invalid_argument);
}

// The tray's actions (the menu bar's too) reach the cycle while the delegate lives, and nothing
// after; the retry item counts the kept audio.
TEST_F(AppDelegateTest, TheTraysActionsReachTheCycle) {
  ad->trayniOch();
  ASSERT_TRUE(trayAmallari.toggle);
  EXPECT_EQ(trayAmallari.diktovkaNomi(), "Diktovka  (" + ad->hkConfig().displayString() + ")");
  EXPECT_EQ(trayAmallari.qaytaHolati(), std::make_pair(false, std::string("Saqlangan ovozni matnga oʻgirish (0)")));
  SaqlanmaganOvoz::saqla(ovoz(1), papka.path() / "saqlanmagan", 1'700'000'000.0);
  EXPECT_EQ(trayAmallari.qaytaHolati(), std::make_pair(true, std::string("Saqlangan ovozni matnga oʻgirish (1)")));
  EXPECT_NE(ad->ishgaTushishQatori().find(") riscv64, Linux 6.1.0-test, "), std::string::npos) << ad->ishgaTushishQatori();
  EXPECT_NE(ad->ishgaTushishQatori().find(", saqlanmagan ovoz: 1"), std::string::npos);

  trayAmallari.toggle();
  EXPECT_EQ(mik->javoblar.size(), 1u);
  mik->javob(Recorder::Natija::Tur::ok);
  trayAmallari.qaytaUrin();
  ASSERT_TRUE(loop.runUntil([&] { return !dv->sorovlar.empty(); }, 5));
  EXPECT_TRUE(d->qaytaIshlanyapti());

  ad.reset();
  taymerlar.otkaz(1);
  trayAmallari.toggle();
  EXPECT_TRUE(mik->yozyapti);
  EXPECT_EQ(trayAmallari.qaytaHolati().first, false);
}

// The person hears of a shortcut another program holds, which is theirs to change; that there is
// no X server goes to the log alone.
TEST_F(AppDelegateTest, OnlyATakenShortcutIsToldThePerson) {
  Display* boshqa = XOpenDisplay(nullptr);
  ASSERT_NE(boshqa, nullptr);
  const HotKeyConfig c = HotKeyStore::load(sozlamalar, standartHotKey);
  XGrabKey(boshqa, int(c.keyCode), c.x11Modifiers(), DefaultRootWindow(boshqa), False, GrabModeAsync, GrabModeAsync);
  XSync(boshqa, False);
  ad->hotkeyniOch();
  XCloseDisplay(boshqa);
  EXPECT_EQ(oxirgiXabar(), std::make_pair(HotKey::bandXabari(c), 6.0));
  EXPECT_NE(log().find("hotkey oʻrnatilmadi: Ctrl+Alt+D: boshqa dastur band qilgan"), std::string::npos) << log();

  xabarlar.clear();
  grabOch = [](std::function<void()>) { return std::unique_ptr<X11KeyGrab>(); };
  ad = std::make_unique<AppDelegate>(*d, qismlar(), BuyruqQatori{});
  ad->hotkeyniOch();
  EXPECT_TRUE(xabarlar.empty());
  EXPECT_NE(log().find("hotkey oʻrnatilmadi: Ctrl+Alt+D: X server yoʻq"), std::string::npos) << log();
}

// Without a tray the main window shows; the first run enters the login entry it was given and
// shows the window, a later run started by hand only brings the window forward.
TEST_F(AppDelegateTest, StartUpWithoutATrayAndTheFirstRun) {
  sozlamalar.remove("didOnboard");
  ad->trayniOch();
  EXPECT_EQ(oynaKorsatildi, 1);
  EXPECT_TRUE(trayAmallari.toggle);
  ad->startOnboardingIfNeeded();
  EXPECT_EQ(oynaKorsatildi, 2);
  EXPECT_TRUE(LoginItem(papka.path() / "autostart" / "zarvo.desktop", "/opt/zarvo/zarvo").isEnabled());
  ad->startOnboardingIfNeeded();
  EXPECT_EQ(oynaKorsatildi, 2);
  EXPECT_EQ(oldingaChiqdi, 1);
}

// With no tray, the first time every window is closed the desktop tells the person that the hot key
// still records, how to open the window and how to quit; later closes only log, and the log says
// what is true.
TEST_F(AppDelegateTest, WithoutATrayTheFirstCloseTellsThatZarvoStillListens) {
  ad->trayniOch();
  ad->hotkeyniOch();
  NotificationCenter::shared().post(oynalarYopildi);
  ASSERT_EQ(bildirishnomalar.size(), 1u);
  EXPECT_EQ(bildirishnomalar[0].first, "Zarvo fonda ishlashda davom etadi");
  EXPECT_EQ(bildirishnomalar[0].second,
            "Ctrl+Alt+D tugmalari hali ham diktovkani boshlaydi. Oynani qayta ochish uchun Zarvoni yana ishga "
            "tushiring; chiqish uchun esa oynadagi Zarvo menyusidan «Zarvodan chiqish» bandini tanlang (Ctrl+Q).");
  NotificationCenter::shared().post(oynalarYopildi);
  EXPECT_EQ(bildirishnomalar.size(), 1u);
  const std::string jurnal = log();
  const std::string qator = "oynalar yopildi — tray yoʻq; Zarvo fonda ishlayapti, Ctrl+Alt+D diktovkani boshlaydi";
  EXPECT_NE(jurnal.find(qator), jurnal.rfind(qator)) << jurnal;
  EXPECT_EQ(jurnal.find("trayda"), std::string::npos) << jurnal;
}

}  // namespace
}  // namespace zarvo
