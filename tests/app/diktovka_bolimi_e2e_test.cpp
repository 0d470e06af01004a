// The dictation section of the built application under the test X server: the stored history is
// listed under the recording card, the card turns to recording with the hot key, and the finished
// dictation appears at the top of the list by itself. Screenshots go to <build>/artefacts.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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

// History files damaged in every way a row or a file can be, shown by the window: each costs only
// what it touches, and the section opens and reads again as fast as over a small history (the figures
// are bench/history's). One run: the section reads the file again each time it is shown.
TEST(DiktovkaBolimiE2E, DamagedHistoriesShowTheirGoodRows) {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
  test::IlovaMuhiti muhit;
  const auto qator = [](const std::string& nom, int i, const std::string& matn = "") {
    return R"({"id":")" + nom + std::to_string(i) + R"(","matn":")" + (matn.empty() ? nom + " " + std::to_string(i) : matn) +
           R"(","sana":"2024-01-01T00:00:00Z","davomiylik":1})";
  };
  // n rows named after the case; row `buzuq` (if any) replaced by that text; no closing bracket.
  const auto qatorlar = [&](const std::string& nom, int n, int buzuq = -1, const std::string& oʻrniga = "") {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + (i == buzuq ? oʻrniga : qator(nom, i));
    return s;
  };
  const std::string sana = R"(","sana":"2024-01-01T00:00:00Z","davomiylik":1})";
  struct Hol {
    std::string matn, royxat;
  };
  const std::vector<Hol> hollar = {
      {qatorlar("katta", 200, 0, qator("katta", 0, std::string(20 << 20, 'a'))) + "]",
       "tarix: 199 qator, birinchisi «katta 1»"},
      {qatorlar("kalitsiz", 200, 149, R"({"id":"x","matn":"y","davomiylik":1})") + "]",
       "tarix: 199 qator, birinchisi «kalitsiz 0»"},
      {qatorlar("sintaksis", 200, 149, R"({"id":"x" "matn":"y)" + sana) + "]",
       "tarix: 199 qator, birinchisi «sintaksis 0»"},
      {qatorlar("utf", 200, 149, "{\"id\":\"x\",\"matn\":\"o\xCA" + sana) + "]", "tarix: 199 qator, birinchisi «utf 0»"},
      {qatorlar("null", 200) + ",null]", "tarix: 200 qator, birinchisi «null 0»"},
      {qatorlar("yopilmagan", 10) + R"(,{"id":"x","matn":")" + std::string(100 << 20, 'a'),
       "tarix: 10 qator, birinchisi «yopilmagan 0»"},
  };
  const auto yoz = [](const std::string& matn) {
    std::ofstream(Yollar::diktovkaTarixi(), std::ios::binary | std::ios::trunc) << matn;
  };
  ASSERT_TRUE(makeFolders(Yollar::diktovkaTarixi().parent_path()));
  yoz(hollar[0].matn);
  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  ASSERT_TRUE(test::oynaniKut("Zarvo")) << test::logMatni();
  ASSERT_TRUE(test::logdaKut(hollar[0].royxat)) << test::logMatni();
  EXPECT_TRUE(test::tinchRasm("Zarvo", "diktovka-katta-qator.png"));
  for (std::size_t i = 1; i < hollar.size(); ++i) {
    SCOPED_TRACE(hollar[i].royxat);
    yoz(hollar[i].matn);
    test::tugmalarBos({XK_Control_L, XK_2});
    test::tugmalarBos({XK_Control_L, XK_1});
    ASSERT_TRUE(test::logdaKut(hollar[i].royxat)) << test::logMatni();
  }
  EXPECT_TRUE(test::tinchRasm("Zarvo", "diktovka-yopilmagan-qator.png"));

  ::kill(ilova.pid(), SIGTERM);
  EXPECT_EQ(ilova.tugashiniKut(20), 0) << test::logMatni();
}

}  // namespace
}  // namespace zarvo
