// The translation section of the built application under the test X server: without a translation
// model it offers the download; with the model folder in place the source pane takes typed text and
// a translation runs through the real translator, here ending with the model error because the
// folder holds stand-in files. Screenshots of both states go to <build>/artefacts.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <functional>

#include "app/ilova_jarayoni.h"
#include "core/atomic_file.h"
#include "core/yollar.h"
#include "translation/tarjima_model.h"

namespace zarvo {
namespace {

// "Tarjima" at the right end of the bottom row, 24 in from the edges, in either of its blues
// (disabled while the source is empty): the section is on screen. The dictation section has white
// there.
bool tarjimaTugmasi(const QImage& r) {
  return r.pixel(r.width() - 24 - 30, r.height() - 24 - 20) != qRgb(0xFF, 0xFF, 0xFF);
}

class TarjimaE2E : public ::testing::Test {
 protected:
  // Starts the application and switches to the translation section; shart tells its picture, saved
  // as fayl.
  void ishgaTushir(const std::string& fayl, const std::function<bool(const QImage&)>& shart) {
    ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
    ilova_ = std::make_unique<test::IlovaJarayoni>(ZARVO_SINOV_ILOVASI, std::vector<std::string>{"--autostart"});
    ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
    ASSERT_TRUE(test::oynaniKut("Zarvo"));
    ASSERT_TRUE(test::fokusda("Zarvo"));
    test::tugmalarBos({XK_Control_L, XK_3});
    ASSERT_TRUE(test::rasmniKut("Zarvo", fayl, shart)) << fayl;
  }

  test::IlovaMuhiti muhit_;
  std::unique_ptr<test::IlovaJarayoni> ilova_;
};

TEST_F(TarjimaE2E, WithoutTheModelTheBannerOffersIt) {
  // The banner's background where the section's first row starts, 30 from the left.
  ishgaTushir("tarjima-model-yoq.png", [](const QImage& r) {
    if (!tarjimaTugmasi(r)) return false;
    for (int y = 0; y < r.height() / 3; ++y)
      if (r.pixel(30, y) == qRgb(0xFF, 0xF6, 0xE0)) return true;
    return false;
  });
}

TEST_F(TarjimaE2E, TypedTextGoesToTheTranslator) {
  const auto papka = Yollar::tarjimaModeli();
  std::filesystem::create_directories(papka);
  for (const char* fayl : TarjimaModel::kerakliFayllar) ASSERT_TRUE(writeFileAtomically(papka / fayl, "{}"));
  ishgaTushir("tarjima-bosh.png", tarjimaTugmasi);
  auto oyna = test::oynaniTop("Zarvo");
  ASSERT_TRUE(oyna);
  // The source pane fills the upper half of the section below the language row; the keys after
  // the click reach the application behind it.
  ASSERT_TRUE(test::oynadaBos("Zarvo", oyna->eni / 2, oyna->boyi * 35 / 100));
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
