// The window container: one section below the banner, the previous one kept, no double showing.
#include "ui/oyna/konteyner_vc.h"

#include <QLayout>
#include <QPointer>
#include <gtest/gtest.h>

#include "core/defaults.h"
#include "support/temp_home.h"
#include "ui/vidjetlar/tepaga_tekislovchi.h"
#include "ui/oyna/yangilanish_banneri.h"

namespace zarvo {
namespace {

// Checks widget geometry in pixels, first for a container that swaps two sections while its banner
// comes and goes, then for a view holding a document smaller than itself.
TEST(KonteynerVC, OneSectionBelowTheBanner) {
  test::TempDir dir;
  Defaults sozlamalar(dir.path() / "defaults.json");
  KonteynerVC k(sozlamalar);
  k.resize(900, 640);
  k.show();
  // QPointer turns null if its widget is deleted, which the later ASSERT_TRUE relies on; this
  // section starts without a parent, the next as the container's child.
  QPointer<QWidget> bir = new QWidget;
  QPointer<QWidget> ikki = new QWidget(&k);
  k.korsat(bir);
  EXPECT_EQ(bir->parentWidget(), &k);
  EXPECT_EQ(k.layout()->count(), 2);
  k.korsat(bir);  // already shown: nothing is added twice
  EXPECT_EQ(k.layout()->count(), 2);
  EXPECT_EQ(bir->geometry(), QRect(0, 0, 900, 640));

  k.korsat(ikki);
  EXPECT_EQ(k.joriy(), ikki);
  EXPECT_EQ(k.layout()->count(), 2);
  ASSERT_TRUE(bir);  // kept for the next showing
  EXPECT_FALSE(bir->isVisible());
  EXPECT_TRUE(ikki->isVisible());

  k.yangilanishKorsat({"Xabar", std::nullopt, {}, std::nullopt, std::nullopt});
  // Lays out at once, without waiting for the event loop, so the sizes below are current: the
  // banner's 38 leaves 640 - 38 = 602.
  k.layout()->activate();
  EXPECT_EQ(k.banner()->geometry(), QRect(0, 0, 900, 38));
  EXPECT_EQ(ikki->geometry(), QRect(0, 38, 900, 602));
  k.bannerniYashir();
  k.layout()->activate();
  EXPECT_EQ(ikki->geometry(), QRect(0, 0, 900, 640));
}

TEST(TepagaTekislovchiKlipView, ANarrowShortDocumentSitsCentredAtTheTop) {
  TepagaTekislovchiKlipView v;
  v.resize(500, 400);
  auto* hujjat = new QWidget;
  hujjat->resize(300, 120);
  v.setWidget(hujjat);
  v.show();
  // Centred across only: x = (500 - 300) / 2 = 100, while y stays 0.
  EXPECT_EQ(hujjat->geometry(), QRect(100, 0, 300, 120));
}

}  // namespace
}  // namespace zarvo
