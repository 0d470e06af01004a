// The studio section of the built application under the test X server: a stored document in the
// list and on its own page (pictures under <build>/artefacts, layout numbers read from them), a
// library of ten thousand documents shown and quit, a file handed to the studio by a second copy,
// which the job refuses with an alert, and a file job run to its end by the real engine of the
// test mode.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <variant>

#include "app/ilova_jarayoni.h"
#include "app/saqlanmagan_ovoz.h"
#include "core/apostrof.h"
#include "core/atomic_file.h"
#include "platform/x11/x11_test_clients.h"
#include "core/yollar.h"
#include "studio/hujjat_ombori.h"
#include "studio/kutubxona_yasash.h"

namespace zarvo {
namespace {

// The window's settled picture once it shows what the test then measures (shart), saved as fayl.
QImage rasm(const std::string& fayl, const std::function<bool(const QImage&)>& shart) {
  auto yol = test::rasmniKut("Zarvo", fayl, shart);
  EXPECT_TRUE(yol) << fayl;
  return yol ? QImage(QString::fromStdString(yol->string())).convertToFormat(QImage::Format_RGB32) : QImage();
}

QRgb rgb(std::uint32_t x) { return 0xFF000000u | x; }

// Consecutive rows from y down, at column x, of exactly that colour.
int tikUzunlik(const QImage& r, int x, int y, QRgb rang) {
  int n = 0;
  while (y + n < r.height() && r.pixel(x, y + n) == rang) ++n;
  return n;
}

// The top of the list's first document row, down the window's middle: the resting panel colour,
// at least 40 high; -1 when there is none.
int qatorTepasi(const QImage& r) {
  const int x = r.width() / 2;
  for (int y = 0; y < r.height(); ++y)
    if (r.pixel(x, y) == rgb(0xF7F7F9) && tikUzunlik(r, x, y, rgb(0xF7F7F9)) >= 40) return y;
  return -1;
}

// The document page's "Nusxa olish": the blue button 20 from the left in the bottom bar.
bool nusxaTugmasi(const QImage& r) { return r.pixel(24, r.height() - 38) == rgb(0x0A6CFF); }

// A second copy given the file; it hands the file over and ends by itself.
void ikkinchiNusxa(const std::string& fayl) {
  test::IlovaJarayoni ikkinchi(ZARVO_SINOV_ILOVASI, {fayl});
  EXPECT_TRUE(test::waitFor([&] { return !ikkinchi.tirikmi(); }, 20));
}

class StudiyaE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
  }

  void ishgaTushir() {
    ilova_ = std::make_unique<test::IlovaJarayoni>(ZARVO_SINOV_ILOVASI, std::vector<std::string>{"--autostart"});
    ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
    ASSERT_TRUE(test::oynaniKut("Zarvo"));
    ASSERT_TRUE(test::fokusda("Zarvo"));
  }

  test::IlovaMuhiti muhit_;
  // The application's documents, as the application finds them.
  HujjatOmbori ombor_{Yollar::hujjatlar(), hujjatFayliniYoz, Clock::system()};
  std::unique_ptr<test::IlovaJarayoni> ilova_;
};

TEST_F(StudiyaE2E, ListPageAndDocumentPage) {
  ASSERT_TRUE(ombor_.saqla("/tmp/suhbat.mp3", 95, {{0, 5, "assalomu alaykum. bugun studiyani sinab koʻramiz"}},
                                  Apostrof::standart));
  ishgaTushir();
  test::tugmalarBos({XK_Control_L, XK_2});
  const QImage royxat = rasm("studiya-royxat.png", [](const QImage& r) { return qatorTepasi(r) >= 0; });
  ASSERT_FALSE(royxat.isNull());
  const int W = royxat.width();

  // The one row: 60 high in the resting panel colour, 28 from both sides of the section.
  const int x = W / 2;
  const int qatorY = qatorTepasi(royxat);
  ASSERT_GE(qatorY, 0) << "no document row in the picture";
  EXPECT_EQ(tikUzunlik(royxat, x, qatorY, rgb(0xF7F7F9)), 60);
  const int orta = qatorY + 30;
  EXPECT_EQ(royxat.pixel(27, orta), rgb(0xFFFFFF));
  EXPECT_EQ(royxat.pixel(29, orta), rgb(0xF7F7F9));
  EXPECT_EQ(royxat.pixel(W - 30, orta), rgb(0xF7F7F9));
  EXPECT_EQ(royxat.pixel(W - 27, orta), rgb(0xFFFFFF));
  // The drop zone's background, 28 from the left, above the header.
  int zonaY = -1;
  for (int y = 0; y < qatorY && zonaY < 0; ++y)
    if (royxat.pixel(x, y) == rgb(0xFAFAFB) && tikUzunlik(royxat, x, y, rgb(0xFAFAFB)) > 20) zonaY = y;
  ASSERT_GE(zonaY, 0);
  EXPECT_EQ(royxat.pixel(40, zonaY + 10), rgb(0xFAFAFB));

  ASSERT_TRUE(test::oynadaBos("Zarvo", 28 + 40, orta));
  const QImage sahifa = rasm("studiya-hujjat.png", nusxaTugmasi);
  ASSERT_FALSE(sahifa.isNull());
  const int H = sahifa.height();
  // The bottom bar: 76 high, a separator on top, white text above it.
  EXPECT_EQ(tikUzunlik(sahifa, 2, H - 75, rgb(0xFAFAFB)), 75);
  EXPECT_EQ(sahifa.pixel(2, H - 76), rgb(0xECECF0));
  EXPECT_EQ(sahifa.pixel(2, H - 77), rgb(0xFFFFFF));
  // "Nusxa olish" is the blue button 20 from the left, 44 high, centred in the bar.
  EXPECT_EQ(sahifa.pixel(24, H - 38), rgb(0x0A6CFF));
  EXPECT_EQ(sahifa.pixel(18, H - 38), rgb(0xFAFAFB));
}

// Named pipes with no writer where the history file and a document's text belong: the window lists
// no history, opens the document (its text refused, not waited on), and SIGTERM ends the process
// through main's return, the history's thread included.
TEST_F(StudiyaE2E, NamedPipesInPlaceOfFilesLeaveTheWindowAlive) {
  const auto h = ombor_.saqla("/tmp/quvur.mp3", 5, {{0, 5, "quvur ortidagi matn"}}, Apostrof::standart);
  ASSERT_TRUE(h);
  const auto matn = *ombor_.matnFayl(h->id, MatnTuri::chiroyli);
  ASSERT_TRUE(std::filesystem::remove(matn));
  ASSERT_EQ(::mkfifo(matn.c_str(), 0600), 0);
  ASSERT_TRUE(makeFolders(Yollar::diktovkaTarixi().parent_path()));
  ASSERT_EQ(::mkfifo(Yollar::diktovkaTarixi().c_str(), 0600), 0);

  ishgaTushir();
  ASSERT_TRUE(test::logdaKut("tarix: 0 qator")) << test::logMatni();
  test::tugmalarBos({XK_Control_L, XK_2});
  const QImage royxat = rasm("studiya-quvur-royxat.png", [](const QImage& r) { return qatorTepasi(r) >= 0; });
  ASSERT_FALSE(royxat.isNull());
  ASSERT_TRUE(test::oynadaBos("Zarvo", 28 + 40, qatorTepasi(royxat) + 30));
  EXPECT_FALSE(rasm("studiya-quvur-hujjat.png", nusxaTugmasi).isNull());

  ::kill(ilova_->pid(), SIGTERM);
  EXPECT_EQ(ilova_->tugashiniKut(20), 0) << test::logMatni();
}

// A library of ten thousand documents: the list shows with the newest on top, in the same rows as
// a short one, and the application ends promptly on SIGTERM with the list on screen.
TEST_F(StudiyaE2E, TenThousandDocumentsOpenAndQuitPromptly) {
  test::kutubxonaYasa(Yollar::hujjatlar(), 10000);
  ishgaTushir();
  test::tugmalarBos({XK_Control_L, XK_2});
  const QImage royxat = rasm("studiya-10000-hujjat.png", [](const QImage& r) { return qatorTepasi(r) >= 0; });
  ASSERT_FALSE(royxat.isNull());
  EXPECT_TRUE(test::logdaKut("studiya roʻyxati: 10000 qator, birinchisi «hujjat-9999.mp3»")) << test::logMatni();
  const int qatorY = qatorTepasi(royxat);
  EXPECT_EQ(tikUzunlik(royxat, royxat.width() / 2, qatorY, rgb(0xF7F7F9)), 60);
  // The next row 8 below.
  EXPECT_EQ(royxat.pixel(royxat.width() / 2, qatorY + 64), rgb(0xFFFFFF));
  EXPECT_EQ(tikUzunlik(royxat, royxat.width() / 2, qatorY + 68, rgb(0xF7F7F9)), 60);

  ::kill(ilova_->pid(), SIGTERM);
  const auto holat = ilova_->tugashiniKut();
  ASSERT_TRUE(holat) << "still running after SIGTERM";
  EXPECT_EQ(*holat, 0);
}

// Files forwarded by a second copy reach the studio: one that is not media ends in the job's alert,
// an audio file becomes a document that opens on its page.
TEST_F(StudiyaE2E, SecondCopyHandsTheFileToTheStudio) {
  ishgaTushir();
  const auto matnFayl = std::filesystem::path(std::getenv("HOME")) / "eslatma.txt";
  { std::ofstream(matnFayl) << "bu ovoz emas"; }
  ikkinchiNusxa(matnFayl.string());
  ASSERT_TRUE(test::oynaniKut("Xato")) << test::logMatni();
  test::tinchRasm("Xato", "studiya-xato.png");
  test::tugmalarBos({XK_Return});
  ASSERT_TRUE(test::oynaniKut("Xato", false));
  EXPECT_TRUE(ombor_.royxat().empty());

  ikkinchiNusxa(ZARVO_FIXTURES "/jfk.wav");
  ASSERT_TRUE(test::waitFor([this] { return !ombor_.royxat().empty(); }, 30)) << test::logMatni();
  const Hujjat h = ombor_.royxat().front();
  EXPECT_EQ(h.manbaNomi, "jfk.wav");
  EXPECT_EQ(ombor_.matnOqi(h.id, MatnTuri::chiroyli), "Salom, dunyo");
  const QImage sahifa = rasm("studiya-yangi-hujjat.png", nusxaTugmasi);
  ASSERT_FALSE(sahifa.isNull());
  // The document page with its bottom bar, and no progress strip left below it.
  EXPECT_EQ(sahifa.pixel(24, sahifa.height() - 38), rgb(0x0A6CFF));
  EXPECT_TRUE(ilova_->tirikmi());
}

// The test mode over the real engine with the weightless model: a file given at start reaches the
// studio, the job loads the model, recognises and ends in the alert that the file holds no speech.
TEST_F(StudiyaE2E, TheTestModelRunsAFileJobToItsEnd) {
  test::ScopedEnv model("ZARVO_SINOV_MODEL", ZARVO_FIXTURES "/for-tests-ggml-tiny.bin");
  const auto fayl = std::filesystem::path(std::getenv("HOME")) / "jimlik.wav";
  { std::ofstream(fayl, std::ios::binary) << SaqlanmaganOvoz::wav(std::vector<float>(6400, 0.0f)); }
  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {fayl.string()});
  ASSERT_TRUE(test::logdaKut("studiya: jimlik.wav")) << test::logMatni();
  ASSERT_TRUE(test::oynaniKut("Xato", true, 120)) << test::logMatni();
  ASSERT_TRUE(test::tinchOyna("Xato"));
  test::tinchRasm("Xato", "studiya-nutq-yoq.png");
  const std::string log = test::logMatni();
  EXPECT_NE(log.find("model yuklandi: " ZARVO_FIXTURES "/for-tests-ggml-tiny.bin"), std::string::npos) << log;
  EXPECT_EQ(log.find("XATO"), std::string::npos) << log;
  EXPECT_TRUE(ombor_.royxat().empty());
  EXPECT_TRUE(ilova.tirikmi());
}

}  // namespace
}  // namespace zarvo
