// The dictation section over a real history file, a fake permission layer and the fake timers.
#include "ui/diktovka/diktovka_vc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/vidjetlar/zarvo_uslub.h"
#include "core/main_queue.h"
#include "platform/qt/qt_main_queue.h"
#include "support/sahta_rejalar.h"
#include "support/temp_home.h"
#include "ui/vidjetlar/hover_quti.h"
#include "ui/diktovka/ruxsat_banneri.h"
#include "ui/diktovka/yozish_kartasi.h"

namespace zarvo {
namespace {

// Answers only when the test says so, as a slow sound server would.
class SahtaRuxsatlar final : public Ruxsatlar {
 public:
  std::optional<RuxsatHolati> holat() const override { return holat_; }
  void yangila(std::function<void(const RuxsatHolati&)> tayyor) override {
    ++soralgan;
    if (tayyor) kutganlar_.push_back(std::move(tayyor));
  }
  void javobBer(RuxsatHolati h) {
    holat_ = h;
    auto k = std::exchange(kutganlar_, {});
    for (auto& f : k) f(h);
  }
  int soralgan = 0;

 private:
  std::optional<RuxsatHolati> holat_;
  std::vector<std::function<void(const RuxsatHolati&)>> kutganlar_;
};

QString matnOf(QWidget* qator, const char* nom) { return qator->findChild<QLabel*>(nom)->text(); }
FonliTugma* tugmaOf(QWidget* qator) { return qator->findChild<FonliTugma*>(); }

QAction* amal(QMenu* m, const QString& matn) {
  for (QAction* a : m->actions())
    if (a->text() == matn) return a;
  return nullptr;
}

QAbstractButton* tugmasi(QMessageBox* m, const QString& matn) {
  for (QAbstractButton* b : m->buttons())
    if (b->text() == matn) return b;
  return nullptr;
}

struct Diktovka : ::testing::Test {
  test::ScopedEnv tz{"TZ", "UTC"};
  test::TempDir papka;
  DiktovkaTarixi tarix{papka.path() / "diktovka-tarixi.json"};
  ManualClock soat{1'700'000'000.0};  // 2023-11-14 22:13:20 UTC
  test::SahtaRejalar rejalar{soat};
  SahtaRuxsatlar ruxsatlar;
  std::unique_ptr<DiktovkaVC> vc;

  Diktovka() { installQtMainQueue(); }

  void yarat(std::optional<RuxsatHolati> oldindan = RuxsatHolati{true, true}) {
    if (oldindan) ruxsatlar.javobBer(*oldindan);
    vc = std::make_unique<DiktovkaVC>(tarix, ruxsatlar, rejalar.rejalashtiruvchi(), soat);
    vc->resize(720, 600);
    vc->show();
    QApplication::processEvents();
  }

  // Three records, newest first.
  void uchta() {
    tarix.qoshish(DiktovkaYozuvi("kechagi", 3, soat.wall() - 86400, "ID-3"));
    tarix.qoshish(DiktovkaYozuvi("ikkinchi", 2, soat.wall() - 3600, "ID-2"));
    tarix.qoshish(DiktovkaYozuvi("birinchi", 1, soat.wall() - 60, "ID-1"));
  }

  std::vector<std::string> idlar() {
    std::vector<std::string> r;
    for (auto& y : tarix.oqi()) r.push_back(y.id);
    return r;
  }
};

TEST_F(Diktovka, EmptyHistoryShowsTheEmptyTextAndCanStillBeCleared) {
  yarat();
  EXPECT_TRUE(vc->qatorlar().empty());
  ASSERT_TRUE(vc->bosYozuv()->isVisible());
  EXPECT_EQ(vc->bosYozuv()->text(), "Hali hech narsa yozilmagan");
  QRect royxat = vc->royxat()->geometry();
  QRect bos = vc->bosYozuv()->geometry();
  EXPECT_EQ(bos.top(), royxat.top() + 32);
  EXPECT_LE(std::abs(bos.center().x() - royxat.center().x()), 1);

  std::unique_ptr<QMenu> m(vc->menyu(vc->qatorOstida(QPoint(10, 200))));
  QStringList nomlar;
  for (QAction* a : m->actions()) nomlar << (a->isSeparator() ? "—" : a->text());
  EXPECT_EQ(nomlar, (QStringList{"Nusxa olish", "Oʻchirish", "—", "Tarixni tozalash…"}));
  QApplication::clipboard()->setText("oldingi");
  amal(m.get(), "Nusxa olish")->trigger();
  amal(m.get(), "Oʻchirish")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "oldingi");

  amal(m.get(), "Tarixni tozalash…")->trigger();
  ASSERT_NE(vc->tasdiq(), nullptr);
  tugmasi(vc->tasdiq(), "Tozalash")->click();
  EXPECT_TRUE(std::filesystem::exists(tarix.fayl()));
  EXPECT_TRUE(tarix.oqi().empty());
}

TEST_F(Diktovka, RowsShowTextTimeAndCopyTheirOwnText) {
  uchta();
  yarat();
  auto q = vc->qatorlar();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_FALSE(vc->bosYozuv()->isVisible());
  EXPECT_EQ(matnOf(q[0], "matn"), "birinchi");
  EXPECT_EQ(matnOf(q[0], "vaqt"), "bugun 22:12");
  EXPECT_EQ(matnOf(q[1], "vaqt"), "bugun 21:13");
  EXPECT_EQ(matnOf(q[2], "vaqt"), "kecha 22:13");
  EXPECT_EQ(q[0]->height(), 64);
  EXPECT_EQ(q[1]->y() - q[0]->geometry().bottom() - 1, 8);
  EXPECT_EQ(q[0]->hoverFon(), U::qatorHover);
  EXPECT_FALSE(q[0]->onBos());

  FonliTugma* t = tugmaOf(q[1]);
  t->click();
  EXPECT_EQ(QApplication::clipboard()->text(), "ikkinchi");
  EXPECT_EQ(t->text(), "Nusxa olindi");
  EXPECT_EQ(tugmaOf(q[0])->text(), "Nusxa");
  rejalar.otkaz(1.4);
  EXPECT_EQ(t->text(), "Nusxa olindi");
  rejalar.otkaz(0.1);
  EXPECT_EQ(t->text(), "Nusxa");

  QPoint uchinchi = q[2]->mapTo(vc->royxat()->viewport(), QPoint(5, 5));
  std::unique_ptr<QMenu> m(vc->menyu(vc->qatorOstida(uchinchi)));
  amal(m.get(), "Nusxa olish")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "kechagi");
}

TEST_F(Diktovka, DeletingTheThirdRowRemovesExactlyThatRecord) {
  tarix.qoshish(DiktovkaYozuvi("to'rtinchi", 4, soat.wall() - 7200, "ID-4"));
  uchta();
  yarat();
  auto q = vc->qatorlar();
  ASSERT_EQ(q.size(), 4u);
  std::unique_ptr<QMenu> m(vc->menyu(vc->qatorOstida(q[2]->mapTo(vc->royxat()->viewport(), QPoint(5, 5)))));
  amal(m.get(), "Oʻchirish")->trigger();
  EXPECT_EQ(idlar(), (std::vector<std::string>{"ID-1", "ID-2", "ID-4"}));
  q = vc->qatorlar();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(matnOf(q[2], "matn"), "to'rtinchi");
}

TEST_F(Diktovka, ClearingAsksFirstAndOnlyTozalashClears) {
  uchta();
  yarat();
  std::unique_ptr<QMenu> m(vc->menyu(-1));
  amal(m.get(), "Tarixni tozalash…")->trigger();
  QMessageBox* t = vc->tasdiq();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->text(), "Tarixni tozalash");
  EXPECT_EQ(t->informativeText(), "Barcha yozuvlar oʻchiriladi. Bu amalni qaytarib boʻlmaydi.");
  EXPECT_EQ(t->buttons().size(), 2);
  tugmasi(t, "Bekor qilish")->click();
  QApplication::processEvents();
  EXPECT_EQ(idlar().size(), 3u);
  EXPECT_EQ(vc->qatorlar().size(), 3u);

  amal(m.get(), "Tarixni tozalash…")->trigger();
  tugmasi(vc->tasdiq(), "Tozalash")->click();
  EXPECT_TRUE(tarix.oqi().empty());
  EXPECT_TRUE(vc->qatorlar().empty());
  EXPECT_TRUE(vc->bosYozuv()->isVisible());
}

// An entry handed in after a dictation goes first without the file being read back (this file never
// holds it), also while the section is hidden; the list keeps the store's cap, and a row that moved
// down still copies its own text.
TEST_F(Diktovka, AHandedInEntryShowsAtTheTopWithoutReadingTheFile) {
  yarat();
  EXPECT_TRUE(vc->bosYozuv()->isVisible());
  vc->yozuvQoshildi(DiktovkaYozuvi("yangi", 1, soat.wall(), "ID-Y"));
  ASSERT_EQ(vc->qatorlar().size(), 1u);
  EXPECT_EQ(matnOf(vc->qatorlar()[0], "matn"), "yangi");
  EXPECT_FALSE(vc->bosYozuv()->isVisible());

  vc->hide();
  const int n = int(DiktovkaTarixi::chegara);
  for (int i = 0; i < n; ++i) vc->yozuvQoshildi(DiktovkaYozuvi("m" + std::to_string(i), 1, soat.wall()));
  const auto q = vc->qatorlar();
  ASSERT_EQ(q.size(), DiktovkaTarixi::chegara);
  ASSERT_EQ(vc->yozuvlar().size(), DiktovkaTarixi::chegara);
  EXPECT_EQ(matnOf(q.front(), "matn"), QString("m%1").arg(n - 1));
  EXPECT_EQ(matnOf(q.back(), "matn"), "m0");
  EXPECT_EQ(vc->yozuvlar().back().matn, "m0");
  tugmaOf(q[1])->click();
  EXPECT_EQ(QApplication::clipboard()->text(), QString("m%1").arg(n - 2));
}

TEST_F(Diktovka, ALongTextIsCutAtTheEndAndTheButtonKeepsItsWidth) {
  tarix.qoshish(DiktovkaYozuvi(std::string(40, 'x') + " " + std::string(400, 'y') + " oxiri", 1, soat.wall()));
  yarat();
  QWidget* q = vc->qatorlar()[0];
  FonliTugma* t = tugmaOf(q);
  EXPECT_EQ(t->width(), t->sizeHint().width());
  EXPECT_LE(t->geometry().right(), q->width() - 15);
  QLabel* matn = q->findChild<QLabel*>("matn");
  EXPECT_LE(matn->geometry().right(), t->x() - 14);
  // The label draws a cut text ending in an ellipsis; the full text stays for copying.
  QString chizilgan = matn->fontMetrics().elidedText(matn->text(), Qt::ElideRight, matn->width());
  EXPECT_TRUE(chizilgan.endsWith(QChar(0x2026)));
  EXPECT_TRUE(matn->text().endsWith("oxiri"));
}

TEST_F(Diktovka, TheBannerFollowsThePermissionsWhileShownAndTakesNoSpaceWhenHidden) {
  yarat();
  EXPECT_FALSE(vc->banner()->isVisible());
  EXPECT_EQ(vc->karta()->geometry().top(), 22);
  EXPECT_EQ(vc->karta()->geometry().left(), 24);
  EXPECT_EQ(vc->karta()->width(), 720 - 48);
  EXPECT_EQ(rejalar.tirik(2.0), 1);

  // Typing goes away while the section is shown: the next poll brings the banner back.
  int oldin = ruxsatlar.soralgan;
  rejalar.otkaz(2.0);
  EXPECT_GT(ruxsatlar.soralgan, oldin);
  ruxsatlar.javobBer({true, false});
  QApplication::processEvents();
  ASSERT_TRUE(vc->banner()->isVisible());
  QRect b = vc->banner()->geometry();
  EXPECT_EQ(b.top(), 16);
  EXPECT_EQ(b.left(), 20);
  EXPECT_EQ(b.width(), 720 - 40);
  EXPECT_GE(b.height(), 68);
  EXPECT_EQ(vc->karta()->geometry().top(), 16 + b.height() + 22);
  EXPECT_EQ(vc->banner()->matn()->text(), "Matnni kursor joyiga yozib boʻlmaydi: X serverida XTEST kengaytmasi yoʻq.");

  // The poll runs only while the section is shown.
  vc->hide();
  EXPECT_EQ(rejalar.tirik(2.0), 0);
  vc->show();
  EXPECT_EQ(rejalar.tirik(2.0), 1);
  ruxsatlar.javobBer({true, true});
  QApplication::processEvents();
  EXPECT_FALSE(vc->banner()->isVisible());
  EXPECT_EQ(vc->karta()->geometry().top(), 22);
}

TEST_F(Diktovka, BeforeTheFirstAnswerTheBannerStaysHidden) {
  yarat(std::nullopt);
  EXPECT_FALSE(vc->banner()->isVisible());
  ruxsatlar.javobBer({false, true});
  EXPECT_TRUE(vc->banner()->isVisible());
}

// The strip names the cause; its button opens the sound settings when they help and exist.
TEST_F(Diktovka, TheBannerSaysTheCauseAndOffersWhatHelps) {
  struct Hol {
    RuxsatHolati h;
    bool sozlamalarBor;
    const char* matn;
    const char* tugma;
  };
  const std::vector<Hol> hollar = {
      {{false, true}, true, "Mikrofon topilmadi: ovoz serverida kirish qurilmasi yoʻq.", "Tovush sozlamalari"},
      {{false, true}, false, "Mikrofon topilmadi: ovoz serverida kirish qurilmasi yoʻq.", "Qayta tekshirish"},
      {{true, false}, true, "Matnni kursor joyiga yozib boʻlmaydi: X serverida XTEST kengaytmasi yoʻq.",
       "Qayta tekshirish"},
      {{false, false}, true, "Mikrofon topilmadi va matnni kursor joyiga yozib boʻlmaydi (XTEST yoʻq).",
       "Tovush sozlamalari"},
      {{false, true, false},
       true,
       "Ovoz serveriga ulanib boʻlmadi: PulseAudio yoki PipeWire ishlayotganini tekshiring.",
       "Qayta tekshirish"},
      {{false, false, false}, true,
       "Ovoz serveriga ulanib boʻlmadi va matnni kursor joyiga yozib boʻlmaydi (XTEST yoʻq).", "Qayta tekshirish"},
  };
  int rasm = 0;
  for (const Hol& k : hollar) {
    SCOPED_TRACE(k.matn);
    vc.reset();
    int ochildi = 0;
    yarat({k.h});
    if (k.sozlamalarBor) vc->tovushSozlamalari = [&] { return ++ochildi, true; };
    ruxsatlar.javobBer(k.h);
    ASSERT_TRUE(vc->banner()->isVisible());
    EXPECT_EQ(vc->banner()->matn()->text(), k.matn);
    EXPECT_EQ(vc->banner()->tugma()->text(), k.tugma);
    vc->resize(900, 300);
    EXPECT_TRUE(vc->grab().save(QString(ZARVO_ARTEFAKTLAR) + QString("/ruxsat_banneri_%1_offscreen.png").arg(++rasm)));
    const int oldin = ruxsatlar.soralgan;
    vc->banner()->tugma()->click();
    const bool sozlamalar = std::string(k.tugma) == "Tovush sozlamalari";
    EXPECT_EQ(ochildi, sozlamalar ? 1 : 0);
    EXPECT_EQ(ruxsatlar.soralgan > oldin, !sozlamalar);
  }
}

TEST_F(Diktovka, CheckingAgainExplainsWhatIsStillMissing) {
  yarat({{false, true}});
  ASSERT_TRUE(vc->banner()->isVisible());
  vc->banner()->tugma()->click();
  ruxsatlar.javobBer({false, true});
  ASSERT_NE(vc->yordamOynasi(), nullptr);
  EXPECT_EQ(vc->yordamOynasi()->text().toStdString(), yordam({false, true}));
  for (QAbstractButton* b : vc->yordamOynasi()->buttons()) EXPECT_EQ(b->text(), "Yopish");
  vc->yordamOynasi()->close();

  vc->banner()->tugma()->click();
  ruxsatlar.javobBer({true, true});
  QApplication::processEvents();
  EXPECT_EQ(vc->yordamOynasi(), nullptr);
  EXPECT_FALSE(vc->banner()->isVisible());
}

TEST_F(Diktovka, TheCardCarriesTheHotKeyTheStateAndTheClick) {
  yarat();
  int bosildi = 0;
  vc->onDiktovka = [&] { ++bosildi; };
  QTest::mouseClick(vc->karta(), Qt::LeftButton, {}, QPoint(100, 40));
  EXPECT_EQ(bosildi, 1);
  vc->holatniOzgartir(true);
  EXPECT_TRUE(vc->karta()->yozilyapti());
  vc->hotkeyMatniniOrnat("Ctrl+Shift+Space");
  EXPECT_EQ(vc->karta()->hotkeyMatni(), "Ctrl+Shift+Space");
}

}  // namespace
}  // namespace zarvo
