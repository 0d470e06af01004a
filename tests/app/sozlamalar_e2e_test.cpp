// The settings sheet of the built application under the test X server: opened from the gear, a new
// hot key captured from real key presses, and after closing the new key dictates while the old one
// no longer does. Screenshots of the sheet (closed disclosure, open disclosure, the advanced block
// scrolled into view) go to <build>/artefacts.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/ilova_jarayoni.h"
#include "core/yollar.h"
#include "platform/x11/x11_test_clients.h"

namespace zarvo {
namespace {

TEST(SozlamalarE2E, ANewHotKeyFromTheSheetDictatesAndTheOldOneNoLonger) {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
  test::IlovaMuhiti muhit;
  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
  ASSERT_TRUE(test::oynaniKut("Zarvo"));
  ASSERT_TRUE(test::fokusda("Zarvo"));
  auto oyna = test::oynaniTop("Zarvo");
  ASSERT_TRUE(oyna);

  // The gear sits at the right end of the toolbar.
  ASSERT_TRUE(test::oynadaBos("Zarvo", oyna->eni - 27, 45));
  ASSERT_TRUE(test::oynaniKut("Sozlamalar"));
  auto varaq = test::tinchOyna("Sozlamalar");
  ASSERT_TRUE(varaq);
  EXPECT_EQ(varaq->eni, 560);
  EXPECT_GE(varaq->boyi, 314);
  EXPECT_LE(varaq->boyi, 588);
  EXPECT_TRUE(test::tinchRasm("Sozlamalar", "sozlamalar-yopiq.png"));

  // "Oʻzgartirish" at the right of the hot-key row, then Ctrl+Alt+K pressed on the keyboard: the
  // keys reach the application behind the click.
  ASSERT_TRUE(test::oynadaBos("Sozlamalar", 475, 98));
  test::tugmalarBos({XK_Control_L, XK_Alt_L, XK_k});
  ASSERT_TRUE(test::logdaKut("sozlamalar: tugma Ctrl+Alt+K")) << test::logMatni();

  // The disclosure link, last on the page (18 above the 74-high bar), opens the advanced block; the
  // sheet grows to its limit.
  varaq = test::oynaniTop("Sozlamalar");
  ASSERT_TRUE(varaq);
  ASSERT_TRUE(test::oynadaBos("Sozlamalar", 60, varaq->boyi - 74 - 18 - 10));
  ASSERT_TRUE(test::waitFor([] { return test::oynaniTop("Sozlamalar")->boyi == 588; }, 10));
  EXPECT_TRUE(test::tinchRasm("Sozlamalar", "sozlamalar-ochiq.png"));
  // The rest of the advanced block, the page scrolled to its end.
  ASSERT_TRUE(test::oynadaAylantir("Sozlamalar", 280, 300, 30));
  EXPECT_TRUE(test::tinchRasm("Sozlamalar", "sozlamalar-qoshimcha.png", test::artefaktlar() / "sozlamalar-ochiq.png"));

  test::tugmalarBos({XK_Escape});
  ASSERT_TRUE(test::oynaniKut("Sozlamalar", false));
  ASSERT_TRUE(test::fokusda("Zarvo"));

  // A key press goes to the client that grabs it or else to the window with the keyboard, never
  // to both: the old combination reaching a window of the test's own proves the application no
  // longer holds it.
  test::TestReceiver qabul;
  test::hotkeyBos();
  ASSERT_TRUE(test::waitFor([&] { return !qabul.shortcuts().empty(); }, 10)) << test::logMatni();
  ASSERT_EQ(qabul.shortcuts().size(), 1u);
  EXPECT_TRUE(qabul.shortcuts()[0].ends_with(":" + std::to_string(XK_d))) << qabul.shortcuts()[0];
  test::tugmalarBos({XK_Control_L, XK_Alt_L, XK_k});
  EXPECT_TRUE(test::logdaKut("record start: ok")) << test::logMatni();
}

}  // namespace
}  // namespace zarvo
