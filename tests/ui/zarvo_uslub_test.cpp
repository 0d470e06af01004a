/*
 * Checks the shared look of buttons, labels and the dashed box, both through their properties and
 * through pixels of grabbed images. The factory functions in U set height, font, weight and
 * colour, and the tests compare these with fixed numbers. Painted results are sampled at points
 * chosen to avoid text and corners, so a changed layout can move a sample onto something else.
 */
#include "ui/vidjetlar/zarvo_uslub.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>


namespace zarvo {
namespace {

TEST(Uslub, TugmalarOlchami) {
  // These buttons are made without a parent, so the test owns them and has to delete them.
  std::unique_ptr<FonliTugma> asosiy(U::asosiyTugma("Saqlash"));
  std::unique_ptr<FonliTugma> ikkilamchi(U::ikkilamchiTugma("Bekor qilish"));
  std::unique_ptr<FonliTugma> kichik(U::asosiyTugma("Ochish", {}, 26, 12));
  struct Holat {
    FonliTugma* t;
    int balandlik;
    QFont::Weight vazn;
    int shrift;
  };
  for (auto h : {Holat{asosiy.get(), 40, QFont::DemiBold, 15}, Holat{ikkilamchi.get(), 38, QFont::Medium, 15},
                 Holat{kichik.get(), 26, QFont::DemiBold, 12}}) {
    SCOPED_TRACE(h.t->text().toStdString());
    EXPECT_EQ(h.t->sizeHint().height(), h.balandlik);
    // The width is that of the title in the button's own font plus 36 px, so it follows both the
    // text and the font size.
    EXPECT_EQ(h.t->sizeHint().width(), QFontMetrics(h.t->font()).horizontalAdvance(h.t->text()) + 36);
    EXPECT_EQ(h.t->font().pixelSize(), h.shrift);
    EXPECT_EQ(h.t->font().weight(), h.vazn);
    h.t->resize(h.t->sizeHint());
    EXPECT_EQ(h.t->height(), h.balandlik);
  }
}

TEST(Uslub, BosilganRangVaBosish) {
  int bosildi = 0;
  std::unique_ptr<FonliTugma> t(U::asosiyTugma("Yuklab olish", [&] { ++bosildi; }));
  t->resize(t->sizeHint());
  t->show();
  const QPoint ichi(t->width() / 2, t->height() / 2);
  // Samples 4 px from the left edge at mid height, beside the title, so the colour read is the
  // background.
  auto chapChet = [&] { return t->grab().toImage().pixelColor(4, t->height() / 2); };

  EXPECT_EQ(chapChet(), U::kok);
  QTest::mousePress(t.get(), Qt::LeftButton, {}, ichi);
  EXPECT_EQ(t->hozirgiFon(), U::kokBosilgan);
  EXPECT_EQ(chapChet(), U::kokBosilgan);
  // Letting go 50 px outside the button takes the press back: the colour returns and the handler
  // is not called.
  QTest::mouseRelease(t.get(), Qt::LeftButton, {}, QPoint(t->width() + 50, 5));
  EXPECT_EQ(chapChet(), U::kok);
  EXPECT_EQ(bosildi, 0);

  QTest::mouseClick(t.get(), Qt::LeftButton, {}, ichi);
  EXPECT_EQ(t->hozirgiFon(), U::kok);
  EXPECT_EQ(bosildi, 1);

  t->setEnabled(false);
  // A disabled button is painted clearly paler, here by more than 40 of 255 steps of lightness.
  EXPECT_GT(chapChet().lightness(), U::kok.lightness() + 40);
}

TEST(Uslub, MatnniAlmashtirUslubniSaqlaydi) {
  std::unique_ptr<FonliTugma> t(U::ikkilamchiTugma("Eski", {}, 38, 15, U::qizil));
  t->matnniAlmashtir("Yangi uzunroq sarlavha");
  EXPECT_EQ(t->text(), "Yangi uzunroq sarlavha");
  EXPECT_EQ(t->font().pixelSize(), 15);
  EXPECT_EQ(t->font().weight(), QFont::Medium);
  EXPECT_EQ(t->sizeHint().width(), QFontMetrics(t->font()).horizontalAdvance(t->text()) + 36);
  t->resize(t->sizeHint());
  // The title is drawn in its own colour: some pixel of it is red.
  const QImage img = t->grab().toImage();
  // Glyph edges are blended with the background, so the search needs just one fully covered pixel
  // with the exact colour.
  bool qizilBor = false;
  for (int x = 0; x < img.width() && !qizilBor; ++x)
    for (int y = 0; y < img.height() && !qizilBor; ++y) qizilBor = img.pixelColor(x, y) == U::qizil;
  EXPECT_TRUE(qizilBor);

  // With an empty title there is no styled text to carry over, so the new title is expected in the
  // default font.
  std::unique_ptr<FonliTugma> bosh(U::asosiyTugma(""));
  bosh->matnniAlmashtir("Davom");
  EXPECT_EQ(bosh->text(), "Davom");
  EXPECT_EQ(bosh->font(), QFont());
}

TEST(Uslub, Yozuvlar) {
  std::unique_ptr<QLabel> s(U::bolimSarlavhasi("oʻzbekcha gʻoya boʻlimi"));
  // The letters become capitals while the ʻ sign inside the words stays as it is.
  EXPECT_EQ(s->text(), QString("OʻZBEKCHA GʻOYA BOʻLIMI"));
  EXPECT_EQ(s->font().pixelSize(), 13);
  EXPECT_NEAR(s->font().letterSpacing(), 0.52, 1.0 / 64);  // Qt keeps 1/64 px steps
  EXPECT_EQ(s->palette().color(QPalette::WindowText), U::matn2);

  std::unique_ptr<QLabel> y(U::yozuv("<b>oddiy</b>", 12, QFont::Medium, U::matn3));
  // Plain text keeps the tags as visible characters instead of turning the word bold.
  EXPECT_EQ(y->textFormat(), Qt::PlainText);
  EXPECT_EQ(y->font().pixelSize(), 12);
  EXPECT_EQ(y->palette().color(QPalette::WindowText), U::matn3);
  EXPECT_EQ(y->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
  // The bytes are red, green and blue: 0x0A = 10, 0x6C = 108, 0xFF = 255.
  EXPECT_EQ(U::rang(0x0A6CFF), QColor(10, 108, 255));
}

// Counts pixels of column x (rows away from the corners) that carry the border colour.
int chetPiksellari(const QImage& img, int x, const QColor& chet) {
  int n = 0;
  for (int y = 20; y < img.height() - 20; ++y) n += img.pixelColor(x, y) == chet;
  return n;
}

TEST(Uslub, PunktirQutiChetiOlchamgaErgashadi) {
  const QColor chet(200, 0, 0);
  PunktirQuti q(U::maydonFon, 12, chet);
  q.resize(100, 80);
  QImage kichik = q.grab().toImage();
  EXPECT_GT(chetPiksellari(kichik, 0, chet), 0);
  EXPECT_GT(chetPiksellari(kichik, 98, chet), 0);
  EXPECT_EQ(kichik.pixelColor(50, 40), U::maydonFon);
  // Dashed: some rows of the edge are background, not border.
  EXPECT_LT(chetPiksellari(kichik, 0, chet), kichik.height() - 40);

  q.resize(200, 120);
  QImage katta = q.grab().toImage();
  // Column 98 was on the right edge at width 100 and is inside the box at width 200, so a border
  // left at the old size would show up here.
  EXPECT_EQ(chetPiksellari(katta, 98, chet), 0);
  EXPECT_GT(chetPiksellari(katta, 198, chet), 0);
  EXPECT_GT(chetPiksellari(katta, 199, chet), 0);
}

}  // namespace
}  // namespace zarvo
