// The translation section of the built application under the test X server: without a translation
// model it offers the download; with the model folder in place the source pane takes typed text and
// a translation runs through the real translator, here ending with the model error because the
// folder holds stand-in files. Screenshots of both states go to <build>/artefacts.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/ilova_jarayoni.h"
#include "core/atomic_file.h"
#include "core/yollar.h"
#include "translation/tarjima_model.h"
#include "support/kutish.h"

namespace zarvo {
namespace {

class TarjimaE2E : public ::testing::Test {
 protected:
  void ishgaTushir() {
    ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
    ilova_ = std::make_unique<test::IlovaJarayoni>(ZARVO_SINOV_ILOVASI, std::vector<std::string>{"--autostart"});
    ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
    ASSERT_TRUE(test::oynaniKut("Zarvo"));
    test::kut(0.5);
    test::tugmalarBos({XK_Control_L, XK_3});
    test::kut(0.8);
  }

  test::IlovaMuhiti muhit_;
  std::unique_ptr<test::IlovaJarayoni> ilova_;
};

TEST_F(TarjimaE2E, WithoutTheModelTheBannerOffersIt) {
  ishgaTushir();
  EXPECT_TRUE(test::ekranRasmi("Zarvo", "tarjima-model-yoq.png"));
}

TEST_F(TarjimaE2E, TypedTextGoesToTheTranslator) {
  const auto papka = Yollar::tarjimaModeli();
  std::filesystem::create_directories(papka);
  for (const char* fayl : TarjimaModel::kerakliFayllar) ASSERT_TRUE(writeFileAtomically(papka / fayl, "{}"));
  ishgaTushir();
  auto oyna = test::oynaniTop("Zarvo");
  ASSERT_TRUE(oyna);
  EXPECT_TRUE(test::ekranRasmi("Zarvo", "tarjima-bosh.png"));
  // The source pane fills the upper half of the section below the language row.
  ASSERT_TRUE(test::oynadaBos("Zarvo", oyna->eni / 2, oyna->boyi * 35 / 100));
  test::kut(0.3);
  test::tugmalarBos({XK_Shift_L, XK_s});
  for (unsigned long k : {XK_a, XK_l, XK_o, XK_m, XK_period}) test::tugmalarBos({k});
  EXPECT_TRUE(test::tinchRasm("Zarvo", "tarjima.png"));
  // "Tarjima" sits at the right end of the bottom row, 24 in from the edges.
  ASSERT_TRUE(test::oynadaBos("Zarvo", oyna->eni - 24 - 30, oyna->boyi - 24 - 20));
  ASSERT_TRUE(test::logdaKut("tarjima: model yuklanmadi")) << test::logMatni();
  EXPECT_TRUE(test::tinchRasm("Zarvo", "tarjima-xato.png"));
}

}  // namespace
}  // namespace zarvo
