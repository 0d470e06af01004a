// The dictation section of the built application under the test X server: the stored history is
// listed under the recording card, the card turns to recording with the hot key, and the finished
// dictation appears at the top of the list by itself. Screenshots go to <build>/artefacts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/diktovka_tarixi.h"
#include "app/ilova_jarayoni.h"
#include "core/atomic_file.h"
#include "core/clock.h"
#include "core/yollar.h"
#include "platform/x11/x11_test_clients.h"

namespace zarvo {
namespace {

void kut(double soniya) { std::this_thread::sleep_for(std::chrono::duration<double>(soniya)); }

std::string rasm(const std::string& fayl) {
  auto yol = test::ekranRasmi("Zarvo", fayl);
  EXPECT_TRUE(yol) << fayl;
  return yol ? readWholeFile(*yol).value_or("") : "";
}

TEST(DiktovkaBolimiE2E, ListsTheHistoryRecordsAndShowsTheNewDictation) {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
  test::IlovaMuhiti muhit;
  DiktovkaTarixi tarix(Yollar::diktovkaTarixi());
  const double hozir = Clock::system().wall();
  ASSERT_TRUE(tarix.qoshish(DiktovkaYozuvi("Ertaga soat oʻnda uchrashamiz", 3, hozir - 86400)));
  ASSERT_TRUE(tarix.qoshish(DiktovkaYozuvi("Hisobotni juma kuni yuboraman, unga jadval va xulosalarni ham qoʻshaman", 6,
                                           hozir - 3600)));
  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
  ASSERT_TRUE(test::oynaniKut("Zarvo"));
  kut(1.0);
  const std::string oldin = rasm("diktovka-bolimi.png");

  test::hotkeyBos();
  ASSERT_TRUE(test::logdaKut("record start: ok")) << test::logMatni();
  kut(1.0);
  EXPECT_NE(rasm("diktovka-yozilyapti.png"), oldin);
  // The test server's sine source delivers its sound in bursts up to 2 s apart.
  kut(1.5);
  test::hotkeyBos();
  ASSERT_TRUE(test::waitFor([&] { return tarix.oqi().size() == 3; }, 20)) << test::logMatni();
  kut(1.0);
  EXPECT_NE(rasm("diktovka-yangi-yozuv.png"), oldin);
}

}  // namespace
}  // namespace zarvo
