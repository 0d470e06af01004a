/*
 * Drives the update window through the calls an updater makes and checks its title, text, buttons,
 * progress bar and the answers it sends back. Javoblar turns every reply callback into a word in
 * one list, so a test compares the whole order of answers at once. A check started by the user
 * opens the window and keeps it for the states that follow; the same calls without such a start
 * are answered at once and no window is made. The dictation flag and the list of opened addresses
 * are fixture members that the driver reaches through callbacks.
 */
#include "ui/oyna/yangilash_haydovchi.h"

#include <QAccessible>
#include <QApplication>
#include <QProgressBar>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "ui/vidjetlar/zarvo_uslub.h"

namespace zarvo {
namespace {

// The callbacks made here capture this object by pointer, so it must stay in place for as long as
// one of them may still be called.
struct Javoblar {
  std::vector<std::string> yozuv;
  std::function<void(UpdateChoice)> tanlov() {
    return [this](UpdateChoice t) {
      yozuv.push_back(t == UpdateChoice::install ? "install" : t == UpdateChoice::dismiss ? "dismiss" : "skip");
    };
  }
  // The word is copied into the callback because it runs later, when the argument is gone.
  std::function<void()> belgi(std::string nom) {
    return [this, nom] { yozuv.push_back(nom); };
  }
};

class HaydovchiTest : public ::testing::Test {
 protected:
  bool diktovka = false;
  std::vector<std::string> ochilgan;
  // The first callback reads diktovka when it is called, not now, so a test can switch dictation
  // on and off between steps. Both captured members are declared above and so exist before the
  // driver does.
  YangilashHaydovchi h{[this] { return diktovka; }, [this](const std::string& m) { ochilgan.push_back(m); }, "1.2.0"};
  Javoblar j;

  // There is no window until a state has to be shown, so the pointer is tested first.
  bool korinyapti() const { return h.oyna() && h.oyna()->isVisible(); }
  // A failed ASSERT leaves only this helper: the test is marked failed and goes on without the
  // click.
  void bos(FonliTugma* t) {
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->isVisible());
    QTest::mouseClick(t, Qt::LeftButton);
  }
};

TEST_F(HaydovchiTest, BackgroundCyclesAreAnsweredAtOnceWithoutAWindow) {
  // The false argument marks a cycle the user did not start: an ordinary update is accepted, an
  // information-only one is dismissed.
  h.showUpdateFound(UpdateItem{.versiya = "1.3.0"}, false, j.tanlov());
  h.showUpdateFound(UpdateItem{.versiya = "1.3.0", .faqatMalumot = true, .malumotManzili = "https://s/"}, false,
                    j.tanlov());
  h.showDownloadInitiated(j.belgi("cancel"));
  h.showDownloadDidReceiveExpectedContentLength(100);
  h.showDownloadDidReceiveDataOfLength(50);
  h.showExtractionStarted();
  h.showReadyToInstallAndRelaunch(j.tanlov());
  h.showUpdateNotFound(UpdateError{}, j.belgi("ack"));
  h.showUpdaterError(UpdateError{UpdateErrors::domen, 2001, "feed"}, j.belgi("ack"));
  h.oldingaChiqar();  // before any window: nothing
  // Five of the calls above take an answer and five words are recorded, in call order. The cancel
  // callback given to the download is kept silent, since nothing cancelled it.
  EXPECT_EQ(j.yozuv, (std::vector<std::string>{"install", "dismiss", "dismiss", "ack", "ack"}));
  EXPECT_EQ(h.oyna(), nullptr);
  EXPECT_FALSE(h.korinadi());
}

TEST_F(HaydovchiTest, UserCheckShowsEachStateAndCancels) {
  h.showUserInitiatedCheck(j.belgi("cancel"));
  EXPECT_TRUE(h.korinadi());
  EXPECT_TRUE(korinyapti());
  EXPECT_EQ(h.oyna()->windowTitle(), QString::fromUtf8("Zarvo — yangilanish"));
  EXPECT_EQ(h.sarlavhaMatni(), QString::fromUtf8("Yangilanish tekshirilmoqda…"));
  EXPECT_FALSE(h.asosiyTugma()->isVisible());
  EXPECT_EQ(h.progress()->maximum(), 0);  // indeterminate
  bos(h.ikkinchiTugma());
  EXPECT_EQ(j.yozuv, std::vector<std::string>{"cancel"});
  EXPECT_FALSE(korinyapti());

  // The cancel above only hid the window. The cycle has not been dismissed yet, so the result is
  // shown in it again.
  h.showUpdateNotFound(UpdateError{}, j.belgi("ack"));
  EXPECT_EQ(h.sarlavhaMatni(), "Siz eng oxirgi versiyadasiz");
  EXPECT_EQ(h.matnMatni(), "Zarvo 1.2.0");
  EXPECT_FALSE(h.ikkinchiTugma()->isVisible());
  bos(h.asosiyTugma());
  EXPECT_EQ(j.yozuv.back(), "ack");
  EXPECT_FALSE(korinyapti());
  h.dismissUpdateInstallation();
  EXPECT_FALSE(h.korinadi());
}

TEST_F(HaydovchiTest, OffersTheUpdateAndCountsTheDownload) {
  h.showUserInitiatedCheck(j.belgi("cancel"));
  // With empty notes the text falls back to naming the running version.
  h.showUpdateFound(UpdateItem{.versiya = "1.3.0", .tavsif = ""}, true, j.tanlov());
  EXPECT_EQ(h.sarlavhaMatni(), "Zarvo 1.3.0 mavjud");
  EXPECT_EQ(h.matnMatni(), "Siz 1.2.0 dasiz.");
  EXPECT_EQ(h.asosiyTugma()->text(), "Yuklab olish");
  bos(h.asosiyTugma());
  EXPECT_EQ(j.yozuv, std::vector<std::string>{"install"});
  EXPECT_TRUE(korinyapti());  // the download states follow in the same window

  h.showDownloadInitiated(j.belgi("cancel"));
  h.showDownloadDidReceiveDataOfLength(10);  // before the length: counted only
  EXPECT_EQ(h.sarlavhaMatni(), QString::fromUtf8("Yuklanmoqda…"));
  h.showDownloadDidReceiveExpectedContentLength(1000);
  // The 10 bytes that came before the length count too: 10 + 740 = 750 of 1000, which is 75 %.
  h.showDownloadDidReceiveDataOfLength(740);
  EXPECT_EQ(h.sarlavhaMatni(), QString::fromUtf8("Yuklanmoqda… 75 %"));
  EXPECT_EQ(h.progress()->value(), 750);
  // 750 + 249 = 999 of 1000 is 99.9 %, which is cut to 99 and not rounded up to a finished 100.
  h.showDownloadDidReceiveDataOfLength(249);
  EXPECT_EQ(h.sarlavhaMatni(), QString::fromUtf8("Yuklanmoqda… 99 %"));
  // 1499 bytes of an announced 1000: the percentage and the bar both stop at their maximum.
  h.showDownloadDidReceiveDataOfLength(500);
  EXPECT_EQ(h.sarlavhaMatni(), QString::fromUtf8("Yuklanmoqda… 100 %"));
  EXPECT_EQ(h.progress()->value(), h.progress()->maximum());

  // An information-only item without an address is offered like an ordinary one; with one, the
  // site opens.
  h.showUpdateFound(UpdateItem{.versiya = "1.4.0", .tavsif = "<p>Yangi</p>", .faqatMalumot = true}, true, j.tanlov());
  EXPECT_EQ(h.asosiyTugma()->text(), "Yuklab olish");
  EXPECT_EQ(h.matnMatni(), "Yangi");
  h.showUpdateFound(UpdateItem{.versiya = "1.4.0", .faqatMalumot = true, .malumotManzili = "https://sayt/"}, true,
                    j.tanlov());
  EXPECT_EQ(h.sarlavhaMatni(), "Zarvo 1.4.0 chiqdi");
  // Opening the site replaces the download, so the updater is told dismiss and the window closes.
  bos(h.asosiyTugma());
  EXPECT_EQ(ochilgan, std::vector<std::string>{"https://sayt/"});
  EXPECT_EQ(j.yozuv.back(), "dismiss");
  EXPECT_FALSE(korinyapti());
}

TEST_F(HaydovchiTest, InstallWaitsForDictation) {
  h.showUserInitiatedCheck(j.belgi("cancel"));
  h.showReadyToInstallAndRelaunch(j.tanlov());
  EXPECT_EQ(h.sarlavhaMatni(), QString::fromUtf8("Oʻrnatishga tayyor"));
  diktovka = true;
  // Pressing install during dictation answers dismiss, yet the window stays open to say that the
  // installation will wait.
  bos(h.asosiyTugma());
  EXPECT_EQ(j.yozuv, std::vector<std::string>{"dismiss"});
  EXPECT_EQ(h.sarlavhaMatni(), QString::fromUtf8("Diktovka tugagach oʻrnatiladi"));
  EXPECT_FALSE(h.progress()->isVisible());

  diktovka = false;
  h.showReadyToInstallAndRelaunch(j.tanlov());
  bos(h.asosiyTugma());
  EXPECT_EQ(j.yozuv.back(), "install");
  h.showInstallingUpdate();
  EXPECT_EQ(h.sarlavhaMatni(), QString::fromUtf8("Oʻrnatilmoqda…"));
}

// The window's close button and Escape end a state as its dismissing button does. The window is a
// dialog to screen readers, and a result is closed by the message boxes' "Yopish".
TEST_F(HaydovchiTest, CloseButtonAndEscapeAnswerLikeTheDismissingButton) {
  const std::pair<const char*, std::function<void(QWidget*)>> yollar[] = {
      {"the close button", [](QWidget* w) { w->close(); }},
      {"Escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
  };
  for (const auto& [nom, yop] : yollar) {
    SCOPED_TRACE(nom);
    // Both rounds share one driver and one list, so the words of the round before are dropped.
    j.yozuv.clear();
    h.showUserInitiatedCheck(j.belgi("cancel"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(h.oyna())->role(), QAccessible::Dialog);
    // The offer's reply takes the place of the check's cancel callback, so closing the window now
    // records dismiss and no cancel.
    h.showUpdateFound(UpdateItem{.versiya = "1.3.0"}, true, j.tanlov());
    yop(h.oyna());
    EXPECT_EQ(j.yozuv, std::vector<std::string>{"dismiss"});
    EXPECT_FALSE(korinyapti());

    h.showUpdaterError(UpdateError{UpdateErrors::domen, 3001, "uzildi"}, j.belgi("ack"));
    EXPECT_EQ(h.matnMatni(),
              QString::fromUtf8("Internet ulanishini tekshirib, keyinroq qayta urinib koʻring. (uzildi)"));
    EXPECT_EQ(h.asosiyTugma()->text(), "Yopish");
    yop(h.oyna());
    EXPECT_EQ(j.yozuv.back(), "ack");
    EXPECT_FALSE(korinyapti());

    h.showExtractionStarted();  // no buttons: closing only hides
    yop(h.oyna());
    EXPECT_FALSE(korinyapti());
    // Hiding did not end the cycle, so the window can be brought back until the dismissal below,
    // which also leaves the next round a clean start.
    h.oldingaChiqar();
    EXPECT_TRUE(korinyapti());
    h.dismissUpdateInstallation();
  }
}

}  // namespace
}  // namespace zarvo
