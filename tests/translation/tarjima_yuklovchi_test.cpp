// The model-download sheet under the offscreen platform, over the real attempt against the loopback
// HTTP server.
#include "translation/tarjima_yuklovchi.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <fstream>

#include "support/http_test_server.h"
#include "support/temp_home.h"
#include "support/test_bytes.h"
#include "support/test_main_loop.h"
#include "translation/tarjima_model.h"
#include "support/tar_yasovchi.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using test::HttpTestRequest;
using test::HttpTestResponse;

// Drives the sheet as a user would: boshla() opens it over asosiy, the tests wait through kut(),
// click its buttons by object name, and read from tugadi the single answer a run gives (true
// installed, false given up).
class TarjimaYuklovchiTest : public ::testing::Test {
 protected:
  TarjimaYuklovchiTest() {
    // Fixes the number format, decimal point included, that texts such as "0.20 MB" depend on.
    QLocale::setDefault(QLocale::c());
    asosiy.resize(900, 640);
    asosiy.show();
  }

  TarjimaModelYuklash::Sozlama sozlama() {
    TarjimaModelYuklash::Sozlama s;
    s.url = server.url("/m.tar.gz");
    s.qollab = qollab.path();
    s.taxminiyBayt = 1000;
    s.kerakliJoy = 1;
    s.joyBormi = [](const fs::path&, std::int64_t) { return true; };
    return s;
  }

  // Null once the sheet is closed, or when no child of that type has the name. holat() does not
  // check, so it may be called only while the sheet is open.
  template <typename T>
  T* topil(const char* nom) {
    return y.oyna() ? y.oyna()->findChild<T*>(QString::fromUtf8(nom)) : nullptr;
  }
  QString holat() { return topil<QLabel>("holat")->text(); }
  void boshla() {
    y.boshla(&asosiy, [this](bool ok) { tugadi.push_back(ok); });
  }

  test::TestMainLoop loop;
  test::TempDir qollab;
  test::HttpTestServer server;
  QWidget asosiy;
  // Its initializer calls sozlama(), which reads server and qollab, so both must be declared above
  // it.
  TarjimaYuklovchi y{sozlama()};
  std::vector<bool> tugadi;
};

// Let the main queue and Qt's events run until cond holds.
bool kut(test::TestMainLoop& loop, const std::function<bool()>& cond) {
  return loop.runUntil([&] {
    QApplication::processEvents();
    return cond();
  }, 20);
}

TEST_F(TarjimaYuklovchiTest, LayoutAndTextsThenCancelKeepsThePartialFile) {
  const std::string arxiv = test::pseudoRandomBytes(200'000);
  server.setHandler([&](const HttpTestRequest& r) {
    HttpTestResponse res = HttpTestResponse::ranged(r, arxiv);
    // The first 40,000 bytes come slowly and the rest waits for 60, so the run is still under way
    // when the cancel button is clicked. The body need not be an archive, as it never gets
    // unpacked.
    res.pieces.clear();
    for (std::size_t i = 0; i < 40'000; i += 10'000) res.pieces.push_back({arxiv.substr(i, 10'000), 0.15});
    res.pieces.push_back({arxiv.substr(40'000), 60});
    return res;
  });
  boshla();
  QDialog* d = y.oyna();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->windowTitle(), "Tarjima modeli");
  EXPECT_EQ(d->windowModality(), Qt::WindowModal);
  EXPECT_EQ(d->parentWidget(), &asosiy);
  EXPECT_EQ(d->size(), QSize(460, 210));
  struct Joy {
    const char* nom;
    QRect rect;
    QString matn;
  };
  const std::vector<Joy> joylar = {
      {"sarlavha", {20, 38, 420, 22}, "Tarjima modeli yuklab olinmoqda"},
      {"izoh", {30, 70, 400, 34}, "Bu faqat bir marta bajariladi. Model ~3,4 GB. Ulanish uzilsa, oʻsha joydan davom etadi."},
      {"holat", {30, 136, 400, 16}, "Ulanmoqda…"},
  };
  for (const Joy& j : joylar) {
    auto* l = topil<QLabel>(j.nom);
    ASSERT_TRUE(l) << j.nom;
    EXPECT_EQ(l->geometry(), j.rect) << j.nom;
    EXPECT_EQ(l->text(), j.matn) << j.nom;
  }
  EXPECT_EQ(topil<QProgressBar>("bar")->geometry(), QRect(30, 118, 400, 12));
  EXPECT_EQ(topil<QProgressBar>("bar")->maximum(), 0) << "indeterminate while connecting";
  auto* tugma = topil<QPushButton>("tugma");
  EXPECT_EQ(tugma->geometry(), QRect(300, 162, 130, 30));
  EXPECT_EQ(tugma->text(), "Bekor qilish");
  auto* yop = topil<QPushButton>("yopTugma");
  EXPECT_EQ(yop->geometry(), QRect(190, 162, 100, 30));
  EXPECT_EQ(yop->text(), "Yopish");
  // The close button has its place from the start but appears only with an error; the other tests
  // use that as the sign that an attempt has failed.
  EXPECT_TRUE(yop->isHidden());

  ASSERT_TRUE(kut(loop, [&] { return holat().contains(" / "); }));
  // 200,000 bytes shown in millions with two decimals.
  EXPECT_TRUE(holat().endsWith(" MB / 0.20 MB")) << holat().toStdString();
  EXPECT_GT(topil<QProgressBar>("bar")->value(), 0);
  tugma->click();
  // click() runs the handler before it returns, so the answer and the closed sheet are there
  // without a turn of the loop.
  EXPECT_EQ(tugadi, std::vector<bool>{false});
  EXPECT_FALSE(y.oyna());
  loop.runFor(0.1);
  EXPECT_GT(fs::file_size(qollab.path() / "tarjima-model.tar.gz.part"), 0u);
}

TEST_F(TarjimaYuklovchiTest, ErrorOffersRetryAndCloseAndARetryCanInstall) {
  server.setHandler([](const HttpTestRequest&) { return HttpTestResponse::text(503, ""); });
  boshla();
  ASSERT_TRUE(kut(loop, [&] { return topil<QPushButton>("yopTugma")->isVisible(); }));
  EXPECT_EQ(holat(), "Server javob bermadi (kod 503).");
  EXPECT_EQ(topil<QLabel>("holat")->palette().color(QPalette::WindowText), QColor(0xD7, 0x26, 0x1E));
  EXPECT_EQ(topil<QPushButton>("tugma")->text(), "Qayta urinish");
  EXPECT_NE(topil<QProgressBar>("bar")->maximum(), 0);
  // An error is not yet an answer: the sheet stays and the callback waits for the user's choice.
  EXPECT_TRUE(tugadi.empty());

  const std::string arxiv = test::tarGz({{"m/model.bin", "w"},
                                         {"m/shared_vocabulary.json", "[]"},
                                         {"m/sentencepiece.bpe.model", "s"},
                                         {"m/config.json", "{}"}});
  // Replaced before the click, because the retry sends a new request from the same sheet.
  server.setHandler([&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, arxiv); });
  topil<QPushButton>("tugma")->click();
  // Checked before the loop runs: the click itself resets the sheet to its connecting state.
  EXPECT_EQ(holat(), "Ulanmoqda…");
  EXPECT_TRUE(topil<QPushButton>("yopTugma")->isHidden());
  ASSERT_TRUE(kut(loop, [&] { return !tugadi.empty(); }));
  EXPECT_EQ(tugadi, std::vector<bool>{true});
  EXPECT_FALSE(y.oyna());
  EXPECT_TRUE(TarjimaModel::tayyormi(qollab.path() / "tarjima-model-33b"));
}

TEST_F(TarjimaYuklovchiTest, CloseAfterAnError) {
  server.setHandler([](const HttpTestRequest&) { return HttpTestResponse::text(404, ""); });
  boshla();
  ASSERT_TRUE(kut(loop, [&] { return topil<QPushButton>("yopTugma")->isVisible(); }));
  // Neither the window's close request nor reject(), which QDialog also calls for Escape, may end
  // the sheet; the answer comes from the button below.
  y.oyna()->close();
  y.oyna()->reject();
  EXPECT_TRUE(y.oyna()->isVisible()) << "only the buttons end the sheet";
  topil<QPushButton>("yopTugma")->click();
  EXPECT_EQ(tugadi, std::vector<bool>{false});
  EXPECT_FALSE(y.oyna());
}

}  // namespace
}  // namespace zarvo
