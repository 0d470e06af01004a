// The dictation section of the built application under the test X server: the stored history is
// listed under the recording card, the card turns to recording with the hot key, and the finished
// dictation appears at the top of the list by itself. Screenshots go to <build>/artefacts.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>

#include "app/diktovka_tarixi.h"
#include "app/ilova_jarayoni.h"
#include "core/atomic_file.h"
#include "core/clock.h"
#include "core/yollar.h"
#include "platform/x11/x11_test_clients.h"
#include "support/kutish.h"

namespace zarvo {
namespace {

TEST(DiktovkaBolimiE2E, ListsTheHistoryRecordsAndShowsTheNewDictation) {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
  test::IlovaMuhiti muhit;
  DiktovkaTarixi tarix(Yollar::diktovkaTarixi());
  const double hozir = Clock::system().wall();
  ASSERT_TRUE(tarix.qoshish(DiktovkaYozuvi("Ertaga soat oʻnda uchrashamiz", 3, hozir - 86400)));
  const std::string songgi = "Hisobotni juma kuni yuboraman, unga jadval va xulosalarni ham qoʻshaman";
  ASSERT_TRUE(tarix.qoshish(DiktovkaYozuvi(songgi, 6, hozir - 3600)));
  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
  ASSERT_TRUE(test::oynaniKut("Zarvo"));
  // The list in the window, newest first (the test application logs it: tests/app/tarix_izi.cpp).
  ASSERT_TRUE(test::logdaKut("tarix: 2 qator, birinchisi «" + songgi + "»")) << test::logMatni();
  // The screenshots are for people to look at.
  EXPECT_TRUE(test::tinchRasm("Zarvo", "diktovka-bolimi.png"));

  test::hotkeyBos();
  ASSERT_TRUE(test::logdaKut("record start: ok")) << test::logMatni();
  // Sound, not time: the test server's sine source delivers in bursts up to 2 s apart.
  ASSERT_TRUE(test::logdaKut("mikrofon: birinchi namunalar keldi")) << test::logMatni();
  // The application takes presses less than 0.4 s apart for one (a key's auto-repeat): a lower
  // bound, not a guess at its speed.
  test::kut(0.5);
  EXPECT_TRUE(test::ekranRasmi("Zarvo", "diktovka-yozilyapti.png"));
  test::hotkeyBos();
  ASSERT_TRUE(test::waitFor([&] { return tarix.oqi().size() == 3; }, 20)) << test::logMatni();
  ASSERT_TRUE(test::logdaKut("tarix: 3 qator, birinchisi «Salom, dunyo»")) << test::logMatni();
  EXPECT_TRUE(test::tinchRasm("Zarvo", "diktovka-yangi-yozuv.png"));
}

// A history file far past its cap (an older version's, or damaged) opens the window with the newest
// 200 listed, and SIGTERM ends the process through main's return.
TEST(DiktovkaBolimiE2E, AHistoryOf20000RowsOpensAndQuits) {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
  test::IlovaMuhiti muhit;
  std::string qatorlar = "[";
  for (int i = 0; i < 20000; ++i)
    qatorlar += std::string(i ? "," : "") + R"({"id":")" + std::to_string(i) + R"(","matn":"yozuv )" +
                std::to_string(i) + R"(","sana":"2024-01-01T00:00:00Z","davomiylik":1})";
  ASSERT_TRUE(makeFolders(Yollar::diktovkaTarixi().parent_path()));
  ASSERT_TRUE(writeFileAtomically(Yollar::diktovkaTarixi(), qatorlar + "]"));

  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  ASSERT_TRUE(test::oynaniKut("Zarvo")) << test::logMatni();
  ASSERT_TRUE(test::logdaKut("tarix: 200 qator, birinchisi «yozuv 0»")) << test::logMatni();
  EXPECT_TRUE(test::tinchRasm("Zarvo", "diktovka-uzun-tarix.png"));

  ::kill(ilova.pid(), SIGTERM);
  EXPECT_EQ(ilova.tugashiniKut(20), 0) << test::logMatni();
  EXPECT_NE(test::logMatni().find("Zarvo yopildi"), std::string::npos) << test::logMatni();
}

}  // namespace
}  // namespace zarvo
