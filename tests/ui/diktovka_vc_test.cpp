// The dictation section over a real history file, a fake permission layer and the fake timers.
#include "ui/diktovka/diktovka_vc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QContextMenuEvent>
#include <csignal>
#include <set>
#include <sys/resource.h>
#include <gtest/gtest.h>

#include "ui/vidjetlar/zarvo_uslub.h"
#include "core/main_queue.h"
#include "platform/qt/qt_main_queue.h"
#include "accessible_names.h"
#include "support/sahta_rejalar.h"
#include "support/log_oku.h"
#include "support/temp_home.h"
#include "core/atomic_file.h"
#include "ui/diktovka/ruxsat_banneri.h"
#include "ui/diktovka/tarix_royxati.h"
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

// What a row shows and what a screen reader reads for it.
QString matnOf(TarixRoyxati* r, int qator) { return r->model()->index(qator, 0).data().toString(); }
QString nomOf(TarixRoyxati* r, int qator) { return r->model()->index(qator, 0).data(Qt::AccessibleTextRole).toString(); }
// A click on a row's "Nusxa" button, where a person's lands.
void nusxaBos(TarixRoyxati* r, int qator) {
  QTest::mouseClick(r->viewport(), Qt::LeftButton, {}, r->tugmaJoyi(qator).center());
}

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
    tarixniKut();
  }

  // Waits until the store's thread has done the work handed over so far and the main thread has
  // taken what it told: the list read, or a change and then the reload it asks for.
  void tarixniKut() {
    for (int i = 0; i < 2; ++i) {
      bool otdi = false;
      tarix.fondaBajar([&](DiktovkaTarixi&) { postToMain([&] { otdi = true; }); });
      ASSERT_TRUE(QTest::qWaitFor([&] { return otdi; }));
    }
  }

  // Three records, newest first.
  void uchta() {
    tarix.qoshish(DiktovkaYozuvi("kechagi", 3, soat.wall() - 86400, "ID-3"));
    tarix.qoshish(DiktovkaYozuvi("ikkinchi", 2, soat.wall() - 3600, "ID-2"));
    tarix.qoshish(DiktovkaYozuvi("birinchi", 1, soat.wall() - 60, "ID-1"));
  }

  TarixRoyxati* royxat() { return vc->royxat(); }
  // The menu a secondary click on the row opens.
  std::unique_ptr<QMenu> menyu(int qator) { return std::unique_ptr<QMenu>(vc->menyu(qator)); }

  std::vector<std::string> idlar() {
    std::vector<std::string> r;
    for (auto& y : tarix.oqi()) r.push_back(y.id);
    return r;
  }
};

TEST_F(Diktovka, EmptyHistoryShowsTheEmptyTextAndCanStillBeCleared) {
  yarat();
  EXPECT_TRUE(vc->yozuvlar().empty());
  ASSERT_TRUE(vc->bosYozuv()->isVisible());
  EXPECT_EQ(royxat()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(vc->bosYozuv()->text(), "Hali hech narsa yozilmagan");
  QRect royxat = vc->royxat()->geometry();
  QRect bos = vc->bosYozuv()->geometry();
  EXPECT_EQ(bos.top(), royxat.top() + 32);
  EXPECT_LE(std::abs(bos.center().x() - royxat.center().x()), 1);

  EXPECT_EQ(vc->royxat()->rowAt(QPoint(10, 200)), -1);
  auto m = menyu(-1);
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
  tarixniKut();
  EXPECT_TRUE(std::filesystem::exists(tarix.fayl()));
  EXPECT_TRUE(tarix.oqi().empty());
}

TEST_F(Diktovka, RowsShowTextTimeAndCopyTheirOwnText) {
  uchta();
  yarat();
  TarixRoyxati* r = royxat();
  ASSERT_EQ(vc->yozuvlar().size(), 3u);
  EXPECT_FALSE(vc->bosYozuv()->isVisible());
  EXPECT_EQ(matnOf(r, 0), "birinchi");
  EXPECT_EQ(nomOf(r, 0), "birinchi, bugun 22:12");
  EXPECT_EQ(nomOf(r, 1), "ikkinchi, bugun 21:13");
  EXPECT_EQ(nomOf(r, 2), "kechagi, kecha 22:13");
  const QRect birinchi = r->visualRect(r->model()->index(0, 0)), ikkinchi = r->visualRect(r->model()->index(1, 0));
  EXPECT_EQ(r->rowAt(birinchi.topLeft() + QPoint(5, 63)), 0);
  EXPECT_EQ(r->rowAt(birinchi.topLeft() + QPoint(5, 64)), -1);  // the 8 px gap
  EXPECT_EQ(ikkinchi.top() - birinchi.top(), 64 + 8);
  const QRect tugma = r->tugmaJoyi(0);
  EXPECT_EQ(tugma.height(), 38);
  EXPECT_EQ(tugma.right(), birinchi.right() - 15);
  EXPECT_EQ(tugma.top(), birinchi.top() + 13);
  EXPECT_EQ(test::unnamedControls(vc.get()), "");
  EXPECT_EQ(r->accessibleName(), "Oxirgi yozuvlar");

  nusxaBos(r, 1);
  EXPECT_EQ(QApplication::clipboard()->text(), "ikkinchi");
  EXPECT_EQ(r->tugmaMatni(1), "Nusxa olindi");
  EXPECT_EQ(r->tugmaMatni(0), "Nusxa");
  // A screen reader hears it in the row's name.
  EXPECT_EQ(nomOf(r, 1), "ikkinchi, bugun 21:13, nusxa olindi");
  EXPECT_EQ(nomOf(r, 0), "birinchi, bugun 22:12");
  EXPECT_GT(r->tugmaJoyi(1).width(), tugma.width());
  EXPECT_FALSE(r->hasFocus()) << "a click took the focus";
  // An entry handed in meanwhile moves the row down: the title goes with its entry.
  vc->yozuvQoshildi(DiktovkaYozuvi("yangi", 1, soat.wall(), "ID-Y"));
  EXPECT_EQ(r->tugmaMatni(2), "Nusxa olindi");
  rejalar.otkaz(1.4);
  EXPECT_EQ(r->tugmaMatni(2), "Nusxa olindi");
  rejalar.otkaz(0.1);
  EXPECT_EQ(r->tugmaMatni(2), "Nusxa");
  EXPECT_EQ(nomOf(r, 2), "ikkinchi, bugun 21:13");
  // A click beside the button copies nothing.
  QApplication::clipboard()->setText("oldingi");
  QTest::mouseClick(r->viewport(), Qt::LeftButton, {}, r->visualRect(r->model()->index(0, 0)).topLeft() + QPoint(30, 20));
  EXPECT_EQ(QApplication::clipboard()->text(), "oldingi");
}

TEST_F(Diktovka, DeletingTheThirdRowRemovesExactlyThatRecord) {
  tarix.qoshish(DiktovkaYozuvi("to'rtinchi", 4, soat.wall() - 7200, "ID-4"));
  uchta();
  yarat();
  ASSERT_EQ(vc->yozuvlar().size(), 4u);
  const QPoint uchinchi = royxat()->visualRect(royxat()->model()->index(2, 0)).topLeft() + QPoint(5, 5);
  auto m = menyu(royxat()->rowAt(uchinchi));
  amal(m.get(), "Oʻchirish")->trigger();
  tarixniKut();
  EXPECT_EQ(idlar(), (std::vector<std::string>{"ID-1", "ID-2", "ID-4"}));
  ASSERT_EQ(vc->yozuvlar().size(), 3u);
  EXPECT_EQ(matnOf(royxat(), 2), "to'rtinchi");
}

// The menu belongs to the entry it was opened on: a dictation that ends while it is open moves the
// rows down, and once its entry has left the list the menu does nothing.
TEST_F(Diktovka, TheMenuActsOnItsOwnEntryOrNotAtAll) {
  uchta();
  yarat();
  auto m = menyu(1);
  vc->yozuvQoshildi(DiktovkaYozuvi("yangi", 1, soat.wall(), "ID-Y"));
  ASSERT_EQ(matnOf(royxat(), 1), "birinchi");
  amal(m.get(), "Nusxa olish")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "ikkinchi");
  test::LogKuzatuvchi log;
  amal(m.get(), "Oʻchirish")->trigger();
  tarixniKut();
  EXPECT_EQ(idlar(), (std::vector<std::string>{"ID-1", "ID-3"}));
  // The handed-in entry is not in this file: the reload shows what the store holds.
  ASSERT_EQ(vc->yozuvlar().size(), 2u);

  // Gone: neither item touches the clipboard or the store.
  QApplication::clipboard()->setText("oldingi");
  const std::string oldin = readWholeFile(tarix.fayl()).value_or("");
  amal(m.get(), "Nusxa olish")->trigger();
  amal(m.get(), "Oʻchirish")->trigger();
  tarixniKut();
  EXPECT_EQ(QApplication::clipboard()->text(), "oldingi");
  EXPECT_EQ(readWholeFile(tarix.fayl()).value_or(""), oldin);

  // Listed, but gone from the file (another copy of the program removed it): the log says so.
  auto m2 = menyu(0);
  ASSERT_TRUE(tarix.ochir("ID-1").ok());
  amal(m2.get(), "Oʻchirish")->trigger();
  tarixniKut();
  EXPECT_NE(log.yangi().find("tarixdan oʻchirilmadi: yozuv tarix faylida yoʻq"), std::string::npos);
  EXPECT_EQ(idlar(), std::vector<std::string>{"ID-3"});
  EXPECT_EQ(vc->yozuvlar().size(), 1u);
}

// Files of this process may not grow past a few bytes while it lives, as on a full disk (root too).
class DiskToʻla {
 public:
  DiskToʻla() {
    ::getrlimit(RLIMIT_FSIZE, &oldin_);
    eskiSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit chegara{8, oldin_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &chegara);
  }
  ~DiskToʻla() {
    ::setrlimit(RLIMIT_FSIZE, &oldin_);
    ::signal(SIGXFSZ, eskiSignal_);
  }

 private:
  rlimit oldin_{};
  sighandler_t eskiSignal_;
};

// A deletion the disk refuses keeps the row and says so under the title with the system's words,
// for as long as the history's writes fail; a write that goes through takes the words away.
TEST_F(Diktovka, AWriteTheDiskRefusesIsToldWhileItLasts) {
  uchta();
  yarat();
  EXPECT_FALSE(vc->yozishXatosi()->isVisible());
  {
    DiskToʻla disk;
    auto m = menyu(1);
    amal(m.get(), "Oʻchirish")->trigger();
    tarixniKut();
  }
  EXPECT_EQ(vc->yozuvlar().size(), 3u);
  ASSERT_TRUE(vc->yozishXatosi()->isVisible());
  EXPECT_TRUE(vc->yozishXatosi()->text().startsWith("⚠️ Tarix saqlanmayapti: ")) << vc->yozishXatosi()->text().toStdString();
  EXPECT_TRUE(vc->yozishXatosi()->text().contains("File too large")) << vc->yozishXatosi()->text().toStdString();
  // Shown again, the section still tells it.
  vc->hide();
  vc->show();
  tarixniKut();
  EXPECT_TRUE(vc->yozishXatosi()->isVisible());

  auto m = menyu(1);
  amal(m.get(), "Oʻchirish")->trigger();
  tarixniKut();
  EXPECT_EQ(idlar(), (std::vector<std::string>{"ID-1", "ID-3"}));
  EXPECT_FALSE(vc->yozishXatosi()->isVisible());
}

TEST_F(Diktovka, ClearingAsksFirstAndOnlyTozalashClears) {
  uchta();
  yarat();
  auto m = menyu(-1);
  amal(m.get(), "Tarixni tozalash…")->trigger();
  QMessageBox* t = vc->tasdiq();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->text(), "Tarixni tozalash");
  EXPECT_EQ(t->informativeText(), "Barcha yozuvlar oʻchiriladi. Bu amalni qaytarib boʻlmaydi.");
  EXPECT_EQ(t->buttons().size(), 2);
  tugmasi(t, "Bekor qilish")->click();
  QApplication::processEvents();
  EXPECT_EQ(idlar().size(), 3u);
  EXPECT_EQ(vc->yozuvlar().size(), 3u);

  amal(m.get(), "Tarixni tozalash…")->trigger();
  tugmasi(vc->tasdiq(), "Tozalash")->click();
  tarixniKut();
  EXPECT_TRUE(tarix.oqi().empty());
  EXPECT_TRUE(vc->yozuvlar().empty());
  EXPECT_TRUE(vc->bosYozuv()->isVisible());
}

// An entry handed in after a dictation goes first without the file being read back (this file never
// holds it), also while the section is hidden; the list keeps the store's cap, and a row that moved
// down still copies its own text.
TEST_F(Diktovka, AHandedInEntryShowsAtTheTopWithoutReadingTheFile) {
  yarat();
  EXPECT_TRUE(vc->bosYozuv()->isVisible());
  vc->yozuvQoshildi(DiktovkaYozuvi("yangi", 1, soat.wall(), "ID-Y"));
  ASSERT_EQ(vc->yozuvlar().size(), 1u);
  EXPECT_EQ(matnOf(royxat(), 0), "yangi");
  EXPECT_FALSE(vc->bosYozuv()->isVisible());
  EXPECT_EQ(royxat()->focusPolicy(), Qt::TabFocus);

  vc->hide();
  const int n = int(DiktovkaTarixi::chegara);
  for (int i = 0; i < n; ++i) vc->yozuvQoshildi(DiktovkaYozuvi("m" + std::to_string(i), 1, soat.wall()));
  ASSERT_EQ(vc->yozuvlar().size(), DiktovkaTarixi::chegara);
  ASSERT_EQ(royxat()->model()->rowCount(), n);
  EXPECT_EQ(vc->yozuvlar().front().matn, "m" + std::to_string(n - 1));
  EXPECT_EQ(vc->yozuvlar().back().matn, "m0");
}

// However long a text, a row paints and names itself from its start; copying gives it whole.
TEST_F(Diktovka, ALongTextIsPaintedFromItsStartAndCopiedWhole) {
  yarat();
  std::string uzun = "Boshi\nikkinchi qator ";
  while (uzun.size() < (std::size_t{20} << 20)) uzun += "ertaga soat oʻnda uchrashamiz, ";
  uzun += "oxiri";
  vc->yozuvQoshildi(DiktovkaYozuvi(uzun, 1, soat.wall(), "UZUN"));
  const QString korinadi = matnOf(royxat(), 0);
  EXPECT_TRUE(korinadi.startsWith("Boshi ikkinchi qator ertaga")) << korinadi.left(40).toStdString();
  EXPECT_LE(korinadi.toUtf8().size(), 1024);
  EXPECT_LE(nomOf(royxat(), 0).size(), 1024 + 20);
  EXPECT_FALSE(royxat()->grab().isNull());
  const QRect quti = royxat()->visualRect(royxat()->model()->index(0, 0));
  EXPECT_EQ(royxat()->tugmaJoyi(0).right(), quti.right() - 15);
  nusxaBos(royxat(), 0);
  EXPECT_EQ(QApplication::clipboard()->text().size(), QString::fromStdString(uzun).size());
}

// One Tab stop over 200 rows: the arrows move the current row, which a screen reader reads by its
// own text and time; Return and Ctrl+C copy it and the Menu key asks for its menu. A click on a
// button leaves no focus behind.
TEST_F(Diktovka, TheListIsOneTabStopWhoseRowsTheKeyboardCopies) {
  const int n = int(DiktovkaTarixi::chegara);
  for (int i = 0; i < n; ++i)
    tarix.qoshish(DiktovkaYozuvi("yozuv " + std::to_string(n - 1 - i), 1, soat.wall() - 60.0 * (n - i)));
  yarat();
  QApplication::setActiveWindow(vc.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(vc.get()));
  TarixRoyxati* r = royxat();
  std::set<QString> nomlar;
  for (int i = 0; i < n; ++i) nomlar.insert(nomOf(r, i));
  EXPECT_EQ(nomlar.size(), std::size_t(n));

  vc->karta()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(vc->karta(), Qt::Key_Tab);
  ASSERT_TRUE(r->hasFocus());
  EXPECT_EQ(r->currentIndex().row(), 0);
  const QImage birinchi = r->viewport()->grab().toImage();
  QTest::keyClick(r, Qt::Key_Down);
  EXPECT_EQ(r->currentIndex().row(), 1);
  EXPECT_NE(r->viewport()->grab().toImage(), birinchi) << "the ring did not move";
  QTest::keyClick(r, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "yozuv 1");
  EXPECT_EQ(r->tugmaMatni(1), "Nusxa olindi");
  QTest::keyClick(r, Qt::Key_End);
  QTest::keyClick(r, Qt::Key_Return);
  EXPECT_EQ(QApplication::clipboard()->text(), QString("yozuv %1").arg(n - 1));

  int menyuQatori = -2;
  r->onMenyu = [&](int qator, QPoint) { menyuQatori = qator; };
  QContextMenuEvent menyuTugmasi(QContextMenuEvent::Keyboard, QPoint(1, 1), r->mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(r, &menyuTugmasi);
  EXPECT_EQ(menyuQatori, n - 1);

  // Out in one step, whatever row is current.
  QTest::keyClick(r, Qt::Key_Tab);
  EXPECT_FALSE(r->hasFocus());
  QWidget* keyingi = QApplication::focusWidget();
  QTest::keyClick(keyingi, Qt::Key_Backtab);
  EXPECT_TRUE(r->hasFocus());
  QTest::keyClick(r, Qt::Key_Backtab);
  EXPECT_TRUE(vc->karta()->hasFocus());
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

// The strip names the cause, which a screen reader hears as its button's description; the button
// opens the sound settings when they help and exist, else checks again and the help that follows
// opens with the same cause in the same words.
TEST_F(Diktovka, TheBannerSaysTheCauseAndOffersWhatHelps) {
  struct Hol {
    RuxsatHolati h;
    bool sozlamalarBor;
    const char* matn;
    const char* tugma;
    const char* yordamBoshi;  // after checking again
  };
  const char* serverYoq = "Ovoz serveriga ulanib boʻlmadi: PulseAudio yoki PipeWire ishlayotganini tekshiring.";
  const std::vector<Hol> hollar = {
      {{false, true}, true, "Mikrofon topilmadi: ovoz serverida kirish qurilmasi yoʻq.", "Tovush sozlamalari", ""},
      {{false, true}, false, "Mikrofon topilmadi: ovoz serverida kirish qurilmasi yoʻq.", "Qayta tekshirish",
       "Mikrofon topilmadi: ovoz serverida kirish qurilmasi yoʻq. "},
      {{true, false}, true, "Matnni kursor joyiga yozib boʻlmaydi: X serverida XTEST kengaytmasi yoʻq.",
       "Qayta tekshirish", "Matnni kursor turgan joyga yozib boʻlmayapti"},
      {{false, false}, true, "Mikrofon topilmadi va matnni kursor joyiga yozib boʻlmaydi (XTEST yoʻq).",
       "Tovush sozlamalari", ""},
      {{false, true, false}, true, serverYoq, "Qayta tekshirish", serverYoq},
      {{false, false, false}, true,
       "Ovoz serveriga ulanib boʻlmadi va matnni kursor joyiga yozib boʻlmaydi (XTEST yoʻq).", "Qayta tekshirish",
       serverYoq},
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
    EXPECT_EQ(vc->banner()->tugma()->accessibleDescription(), k.matn);
    vc->resize(900, 300);
    EXPECT_TRUE(vc->grab().save(QString(ZARVO_ARTEFAKTLAR) + QString("/ruxsat_banneri_%1_offscreen.png").arg(++rasm)));
    const int oldin = ruxsatlar.soralgan;
    vc->banner()->tugma()->click();
    const bool sozlamalar = std::string(k.tugma) == "Tovush sozlamalari";
    EXPECT_EQ(ochildi, sozlamalar ? 1 : 0);
    EXPECT_EQ(ruxsatlar.soralgan > oldin, !sozlamalar);
    if (sozlamalar) continue;
    ruxsatlar.javobBer(k.h);
    ASSERT_NE(vc->yordamOynasi(), nullptr);
    EXPECT_TRUE(vc->yordamOynasi()->text().startsWith(k.yordamBoshi)) << vc->yordamOynasi()->text().toStdString();
    EXPECT_EQ(vc->banner()->matn()->text(), k.matn);
    vc->yordamOynasi()->close();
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
