#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "ai/scripted_runner.h"
#include "core/atomic_file.h"
#include "core/main_queue.h"
#include "core/notifications.h"
#include "platform/qt/qt_main_queue.h"
#include "studio/hujjat_ombori.h"
#include "studio/kutubxona_yasash.h"
#include "studio/save_failures.h"
#include "studio/studiya_qoidalari.h"
#include "support/temp_home.h"
#include "accessible_names.h"
#include "tab_order.h"
#include "ui/studiya/hujjat_royxati.h"
#include "ui/studiya/hujjat_sahifasi.h"
#include "ui/studiya/studiya_vc.h"
#include "ui/studiya/studiya_vidjetlar.h"
#include "ui/vidjetlar/bosiladigan_yozuv.h"
#include "ui/vidjetlar/zarvo_uslub.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// ---- the small widgets ----

std::unique_ptr<QMimeData> urllar(const QList<QUrl>& l) {
  auto m = std::make_unique<QMimeData>();
  m->setUrls(l);
  return m;
}

TEST(DropView, FaqatMahalliyFaylVaBirinchisi) {
  const fs::path papka = fs::temp_directory_path();
  struct Holat {
    const char* nom;
    std::unique_ptr<QMimeData> data;
    std::optional<fs::path> kutilgan;
  };
  auto matn = std::make_unique<QMimeData>();
  matn->setText("/tmp/a.mp3");
  Holat holatlar[] = {
      {"matn", std::move(matn), std::nullopt},
      {"veb havola", urllar({QUrl("https://example.invalid/a.mp3")}), std::nullopt},
      {"ikki fayl", urllar({QUrl::fromLocalFile("/tmp/bir.mp3"), QUrl::fromLocalFile("/tmp/ikki.mp3")}),
       fs::path("/tmp/bir.mp3")},
      {"papka", urllar({QUrl::fromLocalFile(QString::fromStdString(papka.string()))}), papka},
  };
  for (auto& h : holatlar) {
    SCOPED_TRACE(h.nom);
    DropView v;
    v.resize(200, 200);
    std::vector<fs::path> olingan;
    v.onDrop = [&](const fs::path& p) { olingan.push_back(p); };

    QDragEnterEvent kirish(QPoint(50, 50), Qt::CopyAction, h.data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&v, &kirish);
    EXPECT_EQ(kirish.isAccepted(), h.kutilgan.has_value());
    EXPECT_EQ(v.faolmi(), h.kutilgan.has_value());

    QDropEvent tashlash(QPointF(50, 50), Qt::CopyAction, h.data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(&v, &tashlash);
    // The highlight goes with every drop, also one that carries no file.
    EXPECT_FALSE(v.faolmi());
    if (h.kutilgan) {
      ASSERT_EQ(olingan.size(), 1u);
      EXPECT_EQ(olingan[0], *h.kutilgan);
    } else {
      EXPECT_TRUE(olingan.empty());
    }
  }
}

TEST(StudiyaVidjetlari, ZonaVaBosiladiganYozuv) {
  TashlashZonasi z;
  z.resize(600, 236);
  z.show();
  int bosildi = 0;
  z.onBos = [&] { ++bosildi; };
  QTest::mouseClick(&z, Qt::LeftButton, {}, QPoint(5, 5));
  auto* tugma = z.findChild<QPushButton*>();
  ASSERT_NE(tugma, nullptr);
  EXPECT_EQ(tugma->text(), "Fayl tanlash");
  tugma->click();
  EXPECT_EQ(bosildi, 2);

  BosiladiganYozuv y("‹ Audio", Qt::blue, 16, QFont::Medium);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&y);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_EQ(a->text(QAccessible::Name), "‹ Audio");
  // Without onBos the press does nothing and is still offered.
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  int yBosildi = 0;
  y.onBos = [&] { ++yBosildi; };
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTest::mouseClick(&y, Qt::LeftButton);
  QTest::keyClick(&y, Qt::Key_Space);
  EXPECT_EQ(yBosildi, 3);
}

// ---- rules without a window ----

TEST(StudiyaQoidalari, RadTartibiVaMatnlar) {
  using StudiyaQoidalari::radSababi;
  EXPECT_EQ(radSababi(false, true, true, true)->sarlavha, "Model topilmadi");
  EXPECT_EQ(radSababi(true, true, true, true)->sarlavha, "Ish ketmoqda");
  EXPECT_EQ(radSababi(true, false, true, true)->sarlavha, "Diktovka ketmoqda");
  EXPECT_EQ(radSababi(true, false, false, true)->sarlavha, "Amal ketmoqda");
  EXPECT_FALSE(radSababi(true, false, false, false));

  EXPECT_EQ(StudiyaQoidalari::progressMatni(0.999, "Matnga oʻgirilmoqda…"), "Matnga oʻgirilmoqda…  99%");
  EXPECT_EQ(StudiyaQoidalari::progressMatni(0.426, "X"), "X  42%");
  for (auto [manba, nom] : std::map<std::string, std::string>{
           {"a.b.mp3", "a.b.txt"}, {"suhbat", "suhbat.txt"}, {".yashirin", ".yashirin.txt"}})
    EXPECT_EQ(StudiyaQoidalari::eksportNomi(manba), nom);
  EXPECT_EQ(StudiyaQoidalari::sorovniKes(" \tqisqa qil\n\t "), "qisqa qil\n");
  EXPECT_TRUE(StudiyaQoidalari::boshmi(" \n\n\t"));
  EXPECT_FALSE(StudiyaQoidalari::boshmi("\n a"));
}

TEST(TarjimaTillari, SaqlanganMaqsadBoyicha) {
  const std::vector<std::string> odatiy = {"rus_Cyrl", "eng_Latn", "tur_Latn"};
  const std::vector<std::pair<std::optional<std::string>, std::vector<std::string>>> jadval = {
      {std::nullopt, odatiy},
      {"rus_Cyrl", odatiy},
      {"uzn_Latn", odatiy},
      {"xyz_Latn", odatiy},
      {"eng_Latn", {"eng_Latn", "rus_Cyrl", "tur_Latn"}},
      {"kaz_Cyrl", {"kaz_Cyrl", "rus_Cyrl", "eng_Latn", "tur_Latn"}},
  };
  for (const auto& [saqlangan, kutilgan] : jadval) {
    std::vector<std::string> kodlar;
    for (const Til& t : tarjimaTillari(saqlangan)) kodlar.push_back(t.nllb());
    EXPECT_EQ(kodlar, kutilgan) << saqlangan.value_or("(yoʻq)");
  }
}

// ---- the section ----

struct IshSoxta {
  fs::path fayl;
  IshQollari q;
  int bekor = 0;
};

// The store, the runner and the dialogs' fakes that the section's and the page's tests share.
class StudiyaAsosi : public ::testing::Test {
 protected:
  StudiyaQismlari muhit() {
    StudiyaQismlari m;
    m.ombor = &ombor;
    m.modelTayyor = [this] { return modelTayyor; };
    m.ishlayapti = [this] { return ishBor; };
    m.diktovkaFaol = [this] { return diktovka; };
    m.aiSozlangan = [this] { return ai; };
    m.ishBoshla = [this](const fs::path& fayl, IshQollari q) {
      ishlar.push_back({fayl, std::move(q), 0});
      ishBor = true;
      const std::size_t i = ishlar.size() - 1;
      return std::function<void()>([this, i] { ++ishlar[i].bekor; });
    };
    m.amalBajar = runner.bajar();
    m.ogohlantir = [this](QWidget*, const QString& s, const QString& t) { alertlar.push_back({s, t}); };
    m.faylSorash = [this](QWidget*) { return tanlanadi; };
    m.saqlashSorash = [this](QWidget*, const QString& taklif) {
      taklifNomi = taklif;
      return saqlashYoli;
    };
    m.sorovSorash = [this](QWidget*) { return sorov; };
    m.tarjimaMaqsadi = [] { return std::nullopt; };
    return m;
  }
  // The widget under test: the section or the page.
  virtual QWidget* oyna() const = 0;

  Hujjat hujjat(const std::string& manba, const std::string& matn) {
    auto n = ombor.saqla(manba, 65, {{0, 1, matn}}, Apostrof::standart);
    return n.value();
  }
  // Ends the file job the way the job does: its flag clears before its last callback.
  void ishTayyor(const Hujjat& h) {
    ishBor = false;
    ishlar.back().q.tayyor(h);
  }
  QTextEdit* matn() const { return oyna()->findChild<QTextEdit*>("matnView"); }
  QPushButton* tugma(const char* nom) const { return oyna()->findChild<QPushButton*>(nom); }
  QLabel* izoh() const { return oyna()->findChild<QLabel*>("ogohlantirish"); }

  // A document's text as it is on disk, not as the store gives it.
  std::string diskda(const Hujjat& h, MatnTuri tur) const {
    return readWholeFile(*ombor.matnFayl(h.id, tur)).value_or("<yoʻq>");
  }

  // Waits until the store's thread has made every write handed over so far and the main thread has
  // taken what they told it.
  void omborniKut() {
    bool otdi = false;
    ombor.royxatniFondaOqi([&](std::vector<Hujjat>) { postToMain([&] { otdi = true; }); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return otdi; }));
  }

  test::TempDir dir;
  ManualClock soat{Clock::system().wall()};
  const std::thread::id asosiyIp = std::this_thread::get_id();
  std::atomic<bool> yozishBuziq{false};  // every write of the store fails with "disk toʻla"
  std::atomic<int> matnYozuvlari{0};     // writes of a document's text
  std::atomic<int> asosiyIpdaYozuvlar{0};
  // While set, a write of the store waits until it is cleared (ushlanganYozuv tells it has begun).
  std::mutex ushlashMu;
  std::condition_variable ushlashCv;
  bool ushla = false, ushlanganYozuv = false;
  HujjatOmbori ombor{dir.path() / "hujjatlar", [this](const fs::path& f, std::string_view data) -> WriteResult {
                       if (f.extension() == ".txt") ++matnYozuvlari;
                       if (std::this_thread::get_id() == asosiyIp) ++asosiyIpdaYozuvlar;
                       std::unique_lock l(ushlashMu);
                       if (ushla) {
                         ushlanganYozuv = true;
                         ushlashCv.notify_all();
                         ushlashCv.wait(l, [this] { return !ushla; });
                       }
                       l.unlock();
                       if (yozishBuziq) return Error<WriteError>{WriteError::system, "disk toʻla"};
                       return hujjatFayliniYoz(f, data);
                     }, soat};
  // A result is written off the main thread: waits until it is.
  std::string natija(const Hujjat& h, const std::string& amal) const {
    if (!QTest::qWaitFor([&] { return natijaBormi(h, amal); })) return "<yozilmadi>";
    return readWholeFile(*ombor.natijaFayl(h.id, amal)).value_or("<yoʻq>");
  }
  bool natijaBormi(const Hujjat& h, const std::string& amal) const { return fs::exists(*ombor.natijaFayl(h.id, amal)); }
  bool modelTayyor = true, ishBor = false, diktovka = false, ai = false;
  std::vector<IshSoxta> ishlar;
  test::ScriptedRunner runner;
  std::vector<std::pair<QString, QString>> alertlar;
  std::optional<fs::path> tanlanadi;
  std::optional<fs::path> saqlashYoli;
  std::optional<QString> sorov;
  QString taklifNomi;
};

class Studiya : public StudiyaAsosi {
 protected:
  void SetUp() override {
    installQtMainQueue();
    vc = std::make_unique<StudiyaVC>(muhit());
    vc->resize(760, 620);
    vc->show();
  }
  void TearDown() override { vc.reset(); }
  QWidget* oyna() const override { return vc.get(); }

  QWidget* strip() const { return vc->findChild<QWidget*>("progressKonteyner"); }
  QString holat() const { return vc->findChild<QLabel*>("holatYozuvi")->text(); }
  HujjatRoyxati* royxat() const { return vc->findChild<HujjatRoyxati*>("hujjatlarRoyxati"); }
  int qatorlar() const { return int(royxat()->hujjatlar().size()); }
  // Back to the list page, until the listing read there holds n documents.
  bool royxatdaKut(int n) {
    vc->royxatgaQayt();
    return QTest::qWaitFor([&] { return qatorlar() == n; });
  }

  std::unique_ptr<StudiyaVC> vc;
};

// The document page alone, without the section: what it tells the section (the back link, the AI
// run's start and end for the strip, the hand-over to translation) is recorded.
class Sahifa : public StudiyaAsosi {
 protected:
  void SetUp() override {
    installQtMainQueue();
    HujjatSahifasi::Qismlari q = sahifaQismlari(muhit());
    q.orqaga = [this] { aytilgan.push_back("orqaga"); };
    q.tarjimaga = [this](const std::string& matn, std::optional<Til> til) { uzatilgan.push_back({matn, til}); };
    q.amalBoshlandi = [this](const std::string& nom) { aytilgan.push_back("boshlandi " + nom); };
    q.amalTugadi = [this] { aytilgan.push_back("tugadi"); };
    sahifa = std::make_unique<HujjatSahifasi>(std::move(q));
    sahifa->resize(760, 620);
    sahifa->show();
  }
  void TearDown() override { sahifa.reset(); }
  QWidget* oyna() const override { return sahifa.get(); }

  std::vector<std::string> aytilgan;
  std::vector<std::pair<std::string, std::optional<Til>>> uzatilgan;
  std::unique_ptr<HujjatSahifasi> sahifa;
};

TEST_F(Studiya, RadlarHechNarsaniOzgartirmaydi) {
  modelTayyor = false;
  diktovka = true;
  vc->faylniQabulQil("/tmp/a.mp3");
  ASSERT_EQ(alertlar.size(), 1u);
  EXPECT_EQ(alertlar[0].first, "Model topilmadi");
  EXPECT_TRUE(ishlar.empty());
  EXPECT_FALSE(strip()->isVisible());

  // A second file while a job runs leaves the job's progress alone.
  modelTayyor = true;
  diktovka = false;
  vc->faylniQabulQil("/tmp/a.mp3");
  ishlar[0].q.progress(0.999, "Matnga oʻgirilmoqda…");
  vc->faylniQabulQil("/tmp/b.mp3");
  EXPECT_EQ(alertlar.back().first, "Ish ketmoqda");
  EXPECT_EQ(ishlar.size(), 1u);
  EXPECT_EQ(holat(), "Matnga oʻgirilmoqda…  99%");
  EXPECT_EQ(vc->findChild<QProgressBar*>()->value(), 999);
}

TEST_F(Studiya, IshTayyorBolgachHujjatOchiladi) {
  vc->findChild<QWidget*>("royxatKorinish")->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return vc->findChild<QLabel*>("bosYozuv")->isVisible(); }));
  EXPECT_EQ(qatorlar(), 0);

  tanlanadi = fs::path("/tmp/suhbat.mp3");
  vc->faylTanla();
  ASSERT_EQ(ishlar.size(), 1u);
  EXPECT_EQ(ishlar[0].fayl, "/tmp/suhbat.mp3");
  EXPECT_TRUE(strip()->isVisible());
  EXPECT_EQ(holat(), "Tayyorlanmoqda…");

  const Hujjat h = hujjat("/tmp/suhbat.mp3", "salom dunyo");
  ishTayyor(h);
  EXPECT_FALSE(strip()->isVisible());
  EXPECT_FALSE(vc->ishBormi());
  EXPECT_TRUE(vc->matnSahifasidami());
  EXPECT_EQ(vc->joriy(), h);
  EXPECT_EQ(matn()->toPlainText(), "Salom dunyo");
  // AI is not configured: no clean-up started.
  EXPECT_TRUE(runner.runs.empty());

  vc->royxatgaQayt();
  EXPECT_FALSE(vc->findChild<QLabel*>("bosYozuv")->isVisible());
  EXPECT_EQ(qatorlar(), 1);
  EXPECT_EQ(vc->joriy(), h);
}

// A library of any size is read off the main thread and painted, not built: the section shows at
// once with the rows it read last while the store's thread is busy, and the fresh listing adds no
// widget for any of its documents.
TEST_F(Studiya, KattaKutubxonaFondaOqiladiVidjetlarOsmaydi) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return vc->findChild<QLabel*>("bosYozuv")->isVisible(); }));
  const auto vidjetlar = vc->findChildren<QWidget*>().size();
  constexpr int kN = 300;
  test::kutubxonaYasa(ombor.ildiz(), kN);
  {
    std::unique_lock l(ushlashMu);
    ushla = true;
  }
  // The store's thread is held inside this write: the listing the showing asks for waits behind it.
  ombor.natijaniFondaSaqla(ombor.royxat().front().id, "tozalash", "x", {});
  {
    std::unique_lock l(ushlashMu);
    ushlashCv.wait(l, [this] { return ushlanganYozuv; });
  }
  vc->hide();
  vc->show();
  EXPECT_EQ(qatorlar(), 0);
  {
    std::unique_lock l(ushlashMu);
    ushla = false;
  }
  ushlashCv.notify_all();
  ASSERT_TRUE(QTest::qWaitFor([&] { return qatorlar() == kN; }));
  EXPECT_FALSE(vc->findChild<QLabel*>("bosYozuv")->isVisible());
  EXPECT_EQ(vc->findChildren<QWidget*>().size(), vidjetlar);
}

// A row rests in the panel colour, takes the hover colour under the pointer and the clear colour
// once the pointer has left it, until the list is read again.
TEST_F(Studiya, QatorRangiSichqonchaBilan) {
  hujjat("/tmp/a.mp3", "a");
  ASSERT_TRUE(royxatdaKut(1));
  HujjatRoyxati* r = royxat();
  const QRect qator = r->visualRect(r->model()->index(0, 0));
  // A point of the box between its rounded corners and its texts.
  const QPoint nuqta = qator.topLeft() + QPoint(6, 30);
  auto rang = [&] { return vc->grab().toImage().pixelColor(r->viewport()->mapTo(vc.get(), nuqta)); };
  EXPECT_EQ(rang(), U::panel);
  QTest::mouseMove(r->viewport(), nuqta);
  ASSERT_TRUE(QTest::qWaitFor([&] { return r->isHovered(0); }));
  EXPECT_EQ(rang(), U::qatorHover);
  QTest::mouseMove(vc->findChild<QWidget*>("zona"), QPoint(5, 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return r->tark(0); }));
  EXPECT_EQ(rang(), U::oq);
  ASSERT_TRUE(royxatdaKut(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !r->tark(0); }));
  EXPECT_EQ(rang(), U::panel);
}

TEST_F(Studiya, BekorQilishVaXato) {
  vc->faylniQabulQil("/tmp/a.mp3");
  tugma("bekorTugma")->click();
  EXPECT_EQ(ishlar[0].bekor, 1);
  EXPECT_EQ(holat(), "Bekor qilinmoqda…");
  EXPECT_TRUE(strip()->isVisible());
  ishBor = false;
  ishlar[0].q.xato({IshXatosi::bekorQilindi, "Bekor qilindi."});
  EXPECT_FALSE(strip()->isVisible());
  EXPECT_FALSE(vc->matnSahifasidami());
  ASSERT_EQ(alertlar.size(), 1u);
  EXPECT_EQ(alertlar[0], std::make_pair(QString("Xato"), QString("Bekor qilindi.")));

  // The section going away (the application quits) stops a running job; an ended one is left alone.
  vc->faylniQabulQil("/tmp/b.mp3");
  vc.reset();
  EXPECT_EQ(ishlar[0].bekor, 1);
  EXPECT_EQ(ishlar[1].bekor, 1);
}

std::map<fs::path, fs::file_time_type> vaqtlar(const fs::path& papka) {
  std::map<fs::path, fs::file_time_type> v;
  for (const auto& e : fs::recursive_directory_iterator(papka)) v[e.path()] = e.last_write_time();
  return v;
}

TEST_F(Sahifa, OchishFayllarniOzgartirmaydiTahrirYoziladi) {
  const Hujjat h = hujjat("/tmp/a.mp3", "birinchi gap");
  const fs::path papka = *ombor.papka(h.id);
  const auto oldin = vaqtlar(papka);
  sahifa->hujjatniOch(h);
  sahifa->xomniKorsat();
  sahifa->chiroyliniKorsat();
  EXPECT_EQ(vaqtlar(papka), oldin);

  // An edit of the raw text is there after switching away and back at once.
  sahifa->xomniKorsat();
  matn()->moveCursor(QTextCursor::End);
  QTest::keyClicks(matn(), " va");
  sahifa->chiroyliniKorsat();
  EXPECT_EQ(matn()->toPlainText(), "Birinchi gap");
  sahifa->xomniKorsat();
  EXPECT_EQ(matn()->toPlainText(), "birinchi gap va");
  EXPECT_TRUE(QTest::qWaitFor([&] { return diskda(h, MatnTuri::xom) == "birinchi gap va"; }));
}

// Typing is saved by the store's thread, never the main thread: keystrokes in a row become one
// write, made without any further event, and the last edit is handed over when the page leaves
// the text, the section hides or goes away.
TEST_F(Studiya, TahrirAsosiyIpniKutdirmaydi) {
  const Hujjat h = hujjat("/tmp/a.mp3", "gap");
  const Hujjat b = hujjat("/tmp/b.mp3", "b");
  matnYozuvlari = 0;
  asosiyIpdaYozuvlar = 0;
  vc->hujjatniOch(h);
  matn()->moveCursor(QTextCursor::End);
  QTest::keyClicks(matn(), " bir ikki uch");
  EXPECT_TRUE(QTest::qWaitFor([&] { return diskda(h, MatnTuri::chiroyli) == "Gap bir ikki uch"; }));
  EXPECT_EQ(matnYozuvlari, 1);
  EXPECT_EQ(asosiyIpdaYozuvlar, 0);

  struct Holat {
    const char* nom;
    std::function<void()> ket;
  };
  const Holat holatlar[] = {
      {"roʻyxatga", [&] { vc->royxatgaQayt(); }},
      {"boshqa hujjat", [&] { vc->hujjatniOch(b); }},
      {"boʻlim yashirindi", [&] { vc->hide(); }},
      {"ilova yopildi", [&] { vc.reset(); }},
  };
  std::string kutilgan = "Gap bir ikki uch";
  for (const Holat& holat : holatlar) {
    SCOPED_TRACE(holat.nom);
    vc->show();
    vc->hujjatniOch(h);
    matn()->moveCursor(QTextCursor::End);
    QTest::keyClicks(matn(), "!");
    kutilgan += "!";
    holat.ket();
    EXPECT_EQ(ombor.matnOqi(h.id, MatnTuri::chiroyli), kutilgan);
    EXPECT_TRUE(QTest::qWaitFor([&] { return diskda(h, MatnTuri::chiroyli) == kutilgan; }));
  }
  EXPECT_EQ(asosiyIpdaYozuvlar, 0);
}

// An action's result is read-only on the page, which says how to keep an edited copy; nothing
// typed is written, and the document's own texts are editable again.
TEST_F(Sahifa, NatijaFaqatOqiladi) {
  ai = true;
  const Hujjat h = hujjat("/tmp/a.mp3", "gap");
  sahifa->hujjatniOch(h);
  const fs::path papka = *ombor.papka(h.id);
  auto* izoh = sahifa->findChild<QLabel*>("ogohlantirish");
  sahifa->amalMenyusi()->actions().first()->trigger();
  runner.runs[0].delta("natija");
  ASSERT_TRUE(QTest::qWaitFor([&] { return matn()->toPlainText() == "natija"; }));
  runner.runs[0].tayyor("natija");
  const std::string amal = runner.runs[0].amal.id;
  EXPECT_EQ(natija(h, amal), "natija");
  const auto keyin = vaqtlar(papka);
  matn()->setFocus();
  matn()->moveCursor(QTextCursor::End);
  QTest::keyClicks(matn(), "x");
  EXPECT_EQ(matn()->toPlainText(), "natija");
  EXPECT_TRUE(matn()->isReadOnly());
  EXPECT_TRUE(izoh->isVisible());
  EXPECT_TRUE(izoh->text().contains("nusxa oling")) << izoh->text().toStdString();
  EXPECT_EQ(vaqtlar(papka), keyin);
  EXPECT_TRUE(sahifa->grab().save(QString(ZARVO_ARTEFAKTLAR) + "/studiya_natija_offscreen.png"));

  sahifa->chiroyliniKorsat();
  EXPECT_FALSE(matn()->isReadOnly());
  EXPECT_FALSE(izoh->isVisible());
  QTest::keyClicks(matn(), "x");
  EXPECT_EQ(matn()->toPlainText(), "xGap");
}

TEST_F(Sahifa, ShikastlanganMatnFaqatOqiladi) {
  const Hujjat h = hujjat("/tmp/a.mp3", "muhim matn");
  const fs::path fayl = *ombor.matnFayl(h.id, MatnTuri::chiroyli);
  {
    std::ofstream f(fayl, std::ios::binary);
    f << "yaroqsiz \xC3\x28 matn";
  }
  sahifa->hujjatniOch(h);
  EXPECT_TRUE(matn()->isReadOnly());
  EXPECT_TRUE(sahifa->findChild<QLabel*>("ogohlantirish")->isVisible());
  QTest::keyClicks(matn(), "abc");
  std::ifstream f(fayl, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "yaroqsiz \xC3\x28 matn");

  // The raw text still reads and edits normally.
  sahifa->xomniKorsat();
  EXPECT_FALSE(matn()->isReadOnly());
  EXPECT_FALSE(sahifa->findChild<QLabel*>("ogohlantirish")->isVisible());
}

TEST_F(Sahifa, SaqlashXatolariAytiladi) {
  const Hujjat h = hujjat("/tmp/yozuv.2024.mp3", "gap");
  sahifa->hujjatniOch(h);

  saqlashYoli = fs::path("/yoq/papka/ichida.txt");
  tugma("saqlashTugma")->click();
  EXPECT_EQ(taklifNomi, "yozuv.2024.txt");
  ASSERT_EQ(alertlar.size(), 1u);
  EXPECT_EQ(alertlar[0].first, "Xato");

  const fs::path yaxshi = fs::temp_directory_path() / "studiya_eksport.txt";
  saqlashYoli = yaxshi;
  tugma("saqlashTugma")->click();
  std::ifstream f(yaxshi);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "Gap");
  fs::remove(yaxshi);

  sahifa->nusxaOl();
  EXPECT_EQ(QApplication::clipboard()->text(), matn()->toPlainText());
}

// An edit the disk refuses stays in the view and is the document's text on reopening until a write
// goes through. On its page a notice tells it while the newest text is not on disk, goes with the
// write that succeeds and comes back with the next refusal; out of sight, an alert, at most one a
// minute per document. The file keeps its last whole version.
TEST_F(Studiya, RadEtilganTahrirSaqlanibQoladi) {
  const Hujjat a = hujjat("/tmp/a.mp3", "a gap");
  const Hujjat b = hujjat("/tmp/b.mp3", "b gap");
  auto* izoh = vc->findChild<QLabel*>("ogohlantirish");
  const QString saqlanmadi = "Oʻzgarishlar saqlanmadi. Diskka saqlab boʻlmadi. Joy yetarli boʻlmasligi mumkin.";
  const std::pair<QString, QString> alert{"Xato", saqlanmadi};
  auto yozVaKut = [&](const char* harf, bool izohKorinadi) {
    QTest::keyClicks(matn(), harf);
    return QTest::qWaitFor([&] { return izoh->isVisible() == izohKorinadi; });
  };
  vc->hujjatniOch(a);

  yozishBuziq = true;
  ASSERT_TRUE(yozVaKut("1", true));
  EXPECT_EQ(izoh->text(), saqlanmadi);
  yozishBuziq = false;
  ASSERT_TRUE(yozVaKut("2", false));
  const std::string saqlangan = matn()->toPlainText().toStdString();
  EXPECT_EQ(diskda(a, MatnTuri::chiroyli), saqlangan);
  yozishBuziq = true;
  ASSERT_TRUE(yozVaKut("3", true));
  EXPECT_EQ(izoh->text(), saqlanmadi);
  EXPECT_TRUE(alertlar.empty());

  // Back to the list and in again: the typing is still there, and still not on disk.
  QTest::keyClicks(matn(), "4");
  const QString yozilgan = matn()->toPlainText();
  vc->royxatgaQayt();
  omborniKut();
  EXPECT_EQ(alertlar, (std::vector{alert}));
  vc->hujjatniOch(a);
  EXPECT_EQ(matn()->toPlainText(), yozilgan);
  EXPECT_TRUE(izoh->isVisible());
  EXPECT_EQ(diskda(a, MatnTuri::chiroyli), saqlangan);

  // Leaving it again within the minute is not told again; after it, it is. Another document
  // counts its own minute.
  QTest::keyClicks(matn(), "5");
  vc->royxatgaQayt();
  omborniKut();
  EXPECT_EQ(alertlar.size(), 1u);
  vc->hujjatniOch(b);
  QTest::keyClicks(matn(), "x");
  vc->royxatgaQayt();
  omborniKut();
  EXPECT_EQ(alertlar.size(), 2u);
  soat.advance(SaveFailures::kAlertIntervalS);
  vc->hujjatniOch(a);
  QTest::keyClicks(matn(), "6");
  vc->royxatgaQayt();
  omborniKut();
  EXPECT_EQ(alertlar, (std::vector{alert, alert, alert}));

  // Room again: the next edit writes the whole text and the notice goes.
  yozishBuziq = false;
  vc->hujjatniOch(a);
  EXPECT_TRUE(izoh->isVisible());
  ASSERT_TRUE(yozVaKut("7", false));
  EXPECT_EQ(diskda(a, MatnTuri::chiroyli), matn()->toPlainText().toStdString());
  EXPECT_EQ(diskda(b, MatnTuri::chiroyli), "B gap");
  EXPECT_EQ(alertlar.size(), 3u);
}

// A result the disk refuses is told each time: on the page when it shows that document, else in
// an alert naming the action. Nothing is written.
TEST_F(Studiya, FondagiNatijaXatosiAytiladi) {
  ai = true;
  const Hujjat a = hujjat("/tmp/a.mp3", "a gap");
  const Hujjat b = hujjat("/tmp/b.mp3", "b gap");
  auto* izoh = vc->findChild<QLabel*>("ogohlantirish");
  const QString diskTola = "Diskka saqlab boʻlmadi. Joy yetarli boʻlmasligi mumkin.";
  yozishBuziq = true;
  vc->hujjatniOch(a);
  vc->sahifa().amalMenyusi()->actions().first()->trigger();
  const QString nom = QString::fromStdString(runner.runs[0].amal.nom);
  runner.runs[0].tayyor("natija");
  ASSERT_TRUE(QTest::qWaitFor([&] { return izoh->text().contains("natijasi saqlanmadi"); }));
  EXPECT_TRUE(izoh->text().startsWith("«" + nom + "» natijasi saqlanmadi. " + diskTola)) << izoh->text().toStdString();
  vc->sahifa().amalMenyusi()->actions().first()->trigger();
  vc->hujjatniOch(b);
  runner.runs[1].tayyor("natija");
  ASSERT_TRUE(QTest::qWaitFor([&] { return alertlar.size() == 1u; }));
  EXPECT_EQ(alertlar.back(), std::make_pair(QString("Xato"), "«" + nom + "» natijasi saqlanmadi. " + diskTola));

  vc.reset();
  QApplication::processEvents();
  EXPECT_EQ(alertlar.size(), 1u);
  EXPECT_FALSE(natijaBormi(a, runner.runs[0].amal.id));
}

TEST_F(Studiya, AmalOqimiFaqatOzSahifasiga) {
  ai = true;
  const Hujjat a = hujjat("/tmp/a.mp3", "a matni");
  const Hujjat b = hujjat("/tmp/b.mp3", "b matni");
  vc->hujjatniOch(a);
  EXPECT_TRUE(tugma("yaxshilashTugma")->isEnabled());
  QMenu* menyu = vc->sahifa().amalMenyusi();
  ASSERT_FALSE(menyu->actions().isEmpty());
  menyu->actions().first()->trigger();
  ASSERT_EQ(runner.runs.size(), 1u);
  EXPECT_EQ(runner.runs[0].matn, "A matni");
  EXPECT_EQ(matn()->accessibleName(), QString::fromStdString("«" + runner.runs[0].amal.nom + "» natijasi"));
  EXPECT_TRUE(vc->bandmi());
  EXPECT_FALSE(tugma("yaxshilashTugma")->isEnabled());
  EXPECT_FALSE(tugma("tarjimaTugma")->isEnabled());
  EXPECT_TRUE(strip()->isVisible());

  runner.runs[0].delta("Bir");
  runner.runs[0].delta("inchi");
  EXPECT_TRUE(QTest::qWaitFor([&] { return matn()->toPlainText() == "Birinchi"; }));

  // A file while the action runs is refused.
  vc->faylniQabulQil("/tmp/c.mp3");
  EXPECT_EQ(alertlar.back().first, "Amal ketmoqda");

  vc->hujjatniOch(b);
  runner.runs[0].delta(" boʻlak");
  EXPECT_EQ(matn()->toPlainText(), "B matni");
  EXPECT_EQ(matn()->accessibleName(), "Tayyor matn");
  runner.runs[0].tayyor("Birinchi boʻlak");
  EXPECT_EQ(natija(a, runner.runs[0].amal.id), "Birinchi boʻlak");
  EXPECT_FALSE(natijaBormi(b, runner.runs[0].amal.id));
  EXPECT_FALSE(vc->bandmi());
  EXPECT_FALSE(strip()->isVisible());
  EXPECT_TRUE(tugma("yaxshilashTugma")->isEnabled());

  // Switching to the raw text stops the appending; the result is still stored.
  menyu = vc->sahifa().amalMenyusi();
  menyu->actions().first()->trigger();
  vc->sahifa().xomniKorsat();
  runner.runs[1].delta("yoʻq");
  EXPECT_EQ(matn()->toPlainText(), "b matni");
  EXPECT_EQ(matn()->accessibleName(), "Asl (tahrirsiz) matn");
  runner.runs[1].tayyor("B natija");
  EXPECT_EQ(natija(b, runner.runs[1].amal.id), "B natija");
  EXPECT_TRUE(alertlar.size() == 1u);
}

// A result streamed in many batches is one undo step; pieces still waiting when the run ends
// reach the page after it; a user's edit in between starts a new step.
TEST_F(Studiya, OqimBirUndoQadami) {
  ai = true;
  const Hujjat h = hujjat("/tmp/a.mp3", "matn");
  vc->hujjatniOch(h);
  vc->sahifa().amalMenyusi()->actions().first()->trigger();
  std::string kutilgan;
  for (int partiya = 0; partiya < 3; ++partiya) {
    for (int i = 0; i < 200; ++i) runner.runs[0].delta(i % 40 == 39 ? "\n" : "a");
    for (int qator = 0; qator < 5; ++qator) kutilgan += std::string(39, 'a') + "\n";
    const QString q = QString::fromStdString(kutilgan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return matn()->toPlainText() == q; }));
  }
  // A character split between two pieces, the page written in between, arrives whole.
  runner.runs[0].delta("o\xca");
  const QString yarmi = QString::fromStdString(kutilgan + "o");
  ASSERT_TRUE(QTest::qWaitFor([&] { return matn()->toPlainText() == yarmi; }));
  runner.runs[0].delta("\xbbxiri");
  runner.runs[0].tayyor(kutilgan + "oʻxiri");
  const QString hammasi = QString::fromStdString(kutilgan + "oʻxiri");
  ASSERT_TRUE(QTest::qWaitFor([&] { return matn()->toPlainText() == hammasi; }));
  matn()->undo();
  EXPECT_EQ(matn()->toPlainText(), "");

  vc->sahifa().amalMenyusi()->actions().first()->trigger();
  runner.runs[1].delta("bir");
  ASSERT_TRUE(QTest::qWaitFor([&] { return matn()->toPlainText() == "bir"; }));
  QTextCursor c(matn()->document());
  c.movePosition(QTextCursor::End);
  c.insertText("!");
  runner.runs[1].delta(" ikki");
  runner.runs[1].tayyor("bir ikki");
  ASSERT_TRUE(QTest::qWaitFor([&] { return matn()->toPlainText() == "bir! ikki"; }));
  matn()->undo();
  EXPECT_EQ(matn()->toPlainText(), "bir!");
}

TEST_F(Studiya, AmalBekorVaBoshMatn) {
  ai = true;
  const Hujjat h = hujjat("/tmp/a.mp3", "matn");
  vc->hujjatniOch(h);
  vc->sahifa().amalMenyusi()->actions().first()->trigger();
  runner.runs[0].delta("yarim");
  tugma("bekorTugma")->click();
  EXPECT_TRUE(runner.runs[0].vazifa->bekorQilinganmi());
  EXPECT_EQ(holat(), "Bekor qilinmoqda…");
  runner.runs[0].xato({AmalXatosi::bekorQilindi, "Bekor qilindi."});
  EXPECT_EQ(matn()->toPlainText(), "Matn");
  EXPECT_EQ(alertlar.back(), std::make_pair(QString("Xato"), QString("Bekor qilindi.")));
  EXPECT_FALSE(strip()->isVisible());

  // An empty cleaned text: the runner refuses at once and the run ends with its message.
  ASSERT_TRUE(hujjatFayliniYoz(*ombor.matnFayl(h.id, MatnTuri::chiroyli), ""));
  vc->sahifa().chiroyliniKorsat();
  vc->sahifa().amalMenyusi()->actions().first()->trigger();
  EXPECT_FALSE(vc->bandmi());
  EXPECT_FALSE(strip()->isVisible());
  EXPECT_EQ(alertlar.back().second, "Matn boʻsh.");
  EXPECT_EQ(matn()->toPlainText(), "");
}

// The keyboard follows the work when the control that has it is disabled or hidden: an AI action's
// button hands it to the text, the strip's "Bekor qilish" to the text or, on the list, to the file
// button; the back link to the row of the document left, a row to the opened document's text.
TEST_F(Studiya, KlaviaturaIshDavomEtganJoygaOtadi) {
  ai = true;
  const Hujjat h = hujjat("/tmp/a.mp3", "matn");
  vc->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(vc.get()));
  auto fokus = [] { return QApplication::focusWidget(); };
  ASSERT_TRUE(royxatdaKut(1));
  vc->hujjatniOch(h);

  tugma("yaxshilashTugma")->setFocus();
  vc->sahifa().amalMenyusi()->actions().first()->trigger();
  EXPECT_EQ(fokus(), matn());
  tugma("bekorTugma")->setFocus();
  runner.runs[0].tayyor("natija");
  EXPECT_EQ(fokus(), matn());

  QTest::keyClick(vc->findChild<BosiladiganYozuv*>("orqaga"), Qt::Key_Return);
  ASSERT_FALSE(vc->matnSahifasidami());
  ASSERT_EQ(fokus(), royxat());
  ASSERT_TRUE(royxat()->joriyHujjat());
  EXPECT_EQ(royxat()->joriyHujjat()->id, h.id);
  QTest::keyClick(fokus(), Qt::Key_Return);
  EXPECT_TRUE(vc->matnSahifasidami());
  EXPECT_EQ(fokus(), matn());

  vc->royxatgaQayt();
  vc->faylniQabulQil("/tmp/b.mp3");
  tugma("bekorTugma")->setFocus();
  ishBor = false;
  ishlar.back().q.xato({IshXatosi::bekorQilindi, "Bekor qilindi."});
  EXPECT_EQ(fokus(), vc->findChild<QWidget*>("zona")->focusProxy());
}

// Tab walks both pages in reading order: the file button and the list (one stop for all its rows,
// which the arrow keys walk); the back link, the text, the bottom bar left to right and the strip
// below it.
TEST_F(Studiya, TabSahifaTartibida) {
  ai = true;
  const Hujjat a = hujjat("/tmp/a.mp3", "a");
  hujjat("/tmp/b.mp3", "b");
  vc->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(vc.get()));
  ASSERT_TRUE(royxatdaKut(2));
  auto yol = test::tabWalk(vc->findChild<QWidget*>("zona")->focusProxy());
  EXPECT_EQ(yol.size(), 2u) << test::stopNames(yol);
  EXPECT_EQ(test::readingOrderBreak(yol), "") << test::stopNames(yol);
  EXPECT_EQ(test::unnamedControls(vc.get()), "");

  vc->hujjatniOch(a);
  vc->faylniQabulQil("/tmp/c.mp3");
  yol = test::tabWalk(vc->findChild<QWidget*>("orqaga"));
  EXPECT_EQ(test::stopNames(yol),
            "«Audio roʻyxatiga qaytish» «Tayyor matn» «Nusxa olish» «Saqlash…» «Tarjima qilish» «Matnni yaxshilash» «Bekor qilish»");
  EXPECT_EQ(test::readingOrderBreak(yol), "") << test::stopNames(yol);
  EXPECT_EQ(test::unnamedControls(vc.get()), "");
}

TEST_F(Studiya, IshVaAmalBittaStripda) {
  ai = true;
  const Hujjat a = hujjat("/tmp/a.mp3", "a matni");
  vc->hujjatniOch(a);
  vc->faylniQabulQil("/tmp/yangi.mp3");
  vc->sahifa().amalMenyusi()->actions().first()->trigger();
  ishlar[0].q.progress(0.5, "Oʻgirilmoqda…");
  EXPECT_EQ(holat(), "Oʻgirilmoqda…  50%");

  // Cancel stops the job, not the action.
  tugma("bekorTugma")->click();
  EXPECT_EQ(ishlar[0].bekor, 1);
  EXPECT_FALSE(runner.runs[0].vazifa->bekorQilinganmi());

  // The job ends first: the strip stays for the action, whose cancel button still works; the new
  // document opens, the stream no longer reaches the page, and no automatic clean-up starts.
  const Hujjat yangi = hujjat("/tmp/yangi.mp3", "yangi matn");
  ishTayyor(yangi);
  EXPECT_TRUE(strip()->isVisible());
  EXPECT_EQ(runner.runs.size(), 1u);
  runner.runs[0].delta("kech");
  EXPECT_EQ(matn()->toPlainText(), "Yangi matn");
  tugma("bekorTugma")->click();
  EXPECT_TRUE(runner.runs[0].vazifa->bekorQilinganmi());
  runner.runs[0].xato({AmalXatosi::bekorQilindi, "Bekor qilindi."});
  EXPECT_FALSE(strip()->isVisible());
  // The page no longer showed the action: no alert.
  EXPECT_TRUE(alertlar.empty());

  // The action ends first: the strip stays for the job.
  vc->sahifa().amalMenyusi()->actions().first()->trigger();
  vc->faylniQabulQil("/tmp/ikkinchi.mp3");
  EXPECT_EQ(alertlar.back().first, "Amal ketmoqda");
  runner.runs[1].tayyor("Toza");
  vc->faylniQabulQil("/tmp/ikkinchi.mp3");
  ASSERT_EQ(ishlar.size(), 2u);
  vc->sahifa().amalMenyusi()->actions().first()->trigger();
  runner.runs[2].tayyor("Toza");
  EXPECT_TRUE(strip()->isVisible());
  tugma("bekorTugma")->click();
  EXPECT_EQ(ishlar[1].bekor, 1);
}

TEST_F(Studiya, AvtomatikTozalashVaTugmaKorinishi) {
  vc->faylniQabulQil("/tmp/a.mp3");
  EXPECT_TRUE(tugma("yaxshilashTugma")->isHidden());
  ai = true;
  NotificationCenter::shared().post(llmSozlamaSaqlandi);
  EXPECT_FALSE(tugma("yaxshilashTugma")->isHidden());
  EXPECT_FALSE(tugma("yaxshilashTugma")->isEnabled());

  const Hujjat h = hujjat("/tmp/a.mp3", "iflos matn");
  ishTayyor(h);
  ASSERT_EQ(runner.runs.size(), 1u);
  EXPECT_EQ(runner.runs[0].amal.id, "tozalash");
  runner.runs[0].delta("Toza matn.");
  EXPECT_TRUE(QTest::qWaitFor([&] { return matn()->toPlainText() == "Toza matn."; }));
  runner.runs[0].tayyor("Toza matn.");
  EXPECT_EQ(natija(h, "tozalash"), "Toza matn.");
  EXPECT_EQ(ombor.matnOqi(h.id, MatnTuri::chiroyli), "Iflos matn");
}

// A document a file job has just made: the page opens it and starts the AI clean-up, telling the
// section when the run starts and ends, so that its strip follows; the back link is the section's.
TEST_F(Sahifa, YangiHujjatTozalanadiBoshiVaOxiriAytiladi) {
  const Hujjat a = hujjat("/tmp/a.mp3", "birinchi");
  sahifa->yangiHujjat(a);
  EXPECT_TRUE(runner.runs.empty());
  EXPECT_EQ(matn()->toPlainText(), "Birinchi");

  ai = true;
  const Hujjat h = hujjat("/tmp/b.mp3", "iflos matn");
  sahifa->yangiHujjat(h);
  EXPECT_EQ(sahifa->joriy(), h);
  ASSERT_EQ(runner.runs.size(), 1u);
  EXPECT_EQ(runner.runs[0].amal.id, "tozalash");
  EXPECT_TRUE(sahifa->bandmi());
  EXPECT_EQ(aytilgan, std::vector<std::string>{"boshlandi " + runner.runs[0].amal.nom});
  runner.runs[0].tayyor("Toza matn.");
  EXPECT_FALSE(sahifa->bandmi());
  EXPECT_EQ(aytilgan.back(), "tugadi");
  EXPECT_EQ(natija(h, "tozalash"), "Toza matn.");

  QTest::keyClick(sahifa->findChild<BosiladiganYozuv*>("orqaga"), Qt::Key_Return);
  EXPECT_EQ(aytilgan.back(), "orqaga");
}

TEST_F(Sahifa, ErkinSorovVaTarjimagaUzatish) {
  ai = true;
  const Hujjat h = hujjat("/tmp/a.mp3", "matn");
  sahifa->hujjatniOch(h);
  sorov = QString(" \t ");
  sahifa->erkinBosildi();
  EXPECT_TRUE(runner.runs.empty());
  sorov = QString("  qisqartir\n");
  sahifa->erkinBosildi();
  ASSERT_EQ(runner.runs.size(), 1u);
  EXPECT_EQ(runner.runs[0].amal.id, "erkin");
  EXPECT_TRUE(runner.runs[0].amal.system.ends_with("qisqartir\n"));
  runner.runs[0].tayyor("x");

  sahifa->natijaniKorsat(erkinAmal("qisqartir"), "\n\n");
  sahifa->tarjimaMenyusi()->actions().first()->trigger();
  EXPECT_TRUE(uzatilgan.empty());

  sahifa->natijaniKorsat(erkinAmal("qisqartir"), "Salom\n\n");
  QMenu* m = sahifa->tarjimaMenyusi();
  m->actions().first()->trigger();
  m->actions().last()->trigger();
  ASSERT_EQ(uzatilgan.size(), 2u);
  EXPECT_EQ(uzatilgan[0].first, "Salom\n\n");
  EXPECT_EQ(uzatilgan[0].second, Til::ru);
  EXPECT_EQ(uzatilgan[1].second, std::nullopt);
}

}  // namespace
}  // namespace zarvo

namespace zarvo {
namespace {

QRect joyi(QWidget* w, QWidget* ildiz) { return QRect(w->mapTo(ildiz, QPoint(0, 0)), w->size()); }

// The layout numbers of both pages, read from the widget tree; the grabs go to the artefacts folder.
TEST_F(Studiya, SahifalarOlchamlari) {
  const Hujjat h = hujjat("/tmp/uzun nomli suhbat yozuvi.mp3", "birinchi gap. ikkinchi gap");
  hujjat("/tmp/ikkinchi.wav", "salom");
  vc->resize(820, 640);
  ASSERT_TRUE(royxatdaKut(2));
  QApplication::processEvents();
  QWidget* ildiz = vc.get();
  const int W = 820, H = 640;

  const QRect zona = joyi(vc->findChild<QWidget*>("zona"), ildiz);
  EXPECT_EQ(zona, QRect(28, 28, W - 56, 236));
  const QRect sarlavha = joyi(vc->findChild<QWidget*>("royxatSarlavhasi"), ildiz);
  EXPECT_EQ(sarlavha.top(), zona.bottom() + 1 + 22);
  EXPECT_EQ(sarlavha.left(), 28);
  const QRect royxat = joyi(this->royxat(), ildiz);
  EXPECT_EQ(royxat.top(), sarlavha.bottom() + 1 + 10);
  EXPECT_EQ(royxat.left(), 28);
  EXPECT_EQ(royxat.right(), W - 28 - 1);
  EXPECT_EQ(royxat.bottom(), H - 24 - 1);
  auto qatorJoyi = [&](int qator) {
    HujjatRoyxati* r = this->royxat();
    const QRect q = r->visualRect(r->model()->index(qator, 0));
    return QRect(r->viewport()->mapTo(ildiz, q.topLeft()), q.size());
  };
  // Each row's cell holds its 60 high box and the 8 below it.
  EXPECT_EQ(qatorJoyi(0), QRect(28, royxat.top(), W - 56, 60 + 8));
  EXPECT_EQ(qatorJoyi(1).top(), royxat.top() + 60 + 8);
  EXPECT_TRUE(vc->grab().save(QString(ZARVO_ARTEFAKTLAR) + "/studiya_royxat_offscreen.png"));

  vc->faylniQabulQil("/tmp/a.mp3");
  ishlar[0].q.progress(0.426, "Matnga oʻgirilmoqda…");
  QApplication::processEvents();
  const QRect strip = joyi(vc->findChild<QWidget*>("progressKonteyner"), ildiz);
  EXPECT_EQ(strip, QRect(0, H - 48, W, 48));
  EXPECT_EQ(joyi(vc->findChild<QProgressBar*>(), ildiz).left(), 20);
  EXPECT_EQ(joyi(vc->findChild<QProgressBar*>(), ildiz).width(), 260);
  EXPECT_EQ(joyi(this->royxat(), ildiz).bottom(), H - 48 - 24 - 1);
  EXPECT_TRUE(vc->grab().save(QString(ZARVO_ARTEFAKTLAR) + "/studiya_progress_offscreen.png"));
  ishBor = false;
  ishlar[0].q.xato({IshXatosi::media, "x"});

  vc->hujjatniOch(h);
  QApplication::processEvents();
  // The link's text; the widget reaches past it by the focus ring's room.
  const int halqa = BosiladiganYozuv::kHalqaJoyi;
  const QRect orqaga = joyi(vc->findChild<QWidget*>("orqaga"), ildiz).adjusted(halqa, 0, -halqa, 0);
  EXPECT_EQ(orqaga.topLeft(), QPoint(20, 14));
  const QRect nom = joyi(vc->findChild<QWidget*>("faylNomi"), ildiz);
  EXPECT_EQ(nom.left(), orqaga.right() + 1 + 12);
  EXPECT_EQ(nom.center().y(), orqaga.center().y());
  const QRect panel = joyi(vc->findChild<QWidget*>("pastkiPanel"), ildiz);
  EXPECT_EQ(panel, QRect(0, H - 76, W, 76));
  const QRect matnJoyi = joyi(matn(), ildiz);
  EXPECT_EQ(matnJoyi.top(), orqaga.bottom() + 1 + 14 + 1);
  EXPECT_EQ(matnJoyi.bottom(), panel.top() - 1);
  const QRect nusxa = joyi(tugma("nusxaTugma"), ildiz);
  EXPECT_EQ(nusxa.left(), 20);
  EXPECT_EQ(nusxa.height(), 44);
  EXPECT_EQ(joyi(tugma("saqlashTugma"), ildiz).left(), nusxa.right() + 1 + 10);
  EXPECT_EQ(joyi(tugma("tarjimaTugma"), ildiz).left(), joyi(tugma("saqlashTugma"), ildiz).right() + 1 + 10);
  EXPECT_TRUE(vc->grab().save(QString(ZARVO_ARTEFAKTLAR) + "/studiya_hujjat_offscreen.png"));
}

}  // namespace
}  // namespace zarvo

namespace zarvo {
namespace {

// A file dragged over the document's text is left to the section, not dropped into the text as its
// path (which the autosave would then write).
TEST_F(Studiya, MatnUstigaTashlanganFaylMatngaKirmaydi) {
  const Hujjat h = hujjat("/tmp/a.mp3", "matn");
  vc->hujjatniOch(h);
  QApplication::processEvents();
  auto data = urllar({QUrl::fromLocalFile("/tmp/yangi.mp3")});
  data->setText("/tmp/yangi.mp3");
  QWidget* ichi = matn()->viewport();
  QDragEnterEvent kirish(QPoint(40, 40), Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(ichi, &kirish);
  QDropEvent tashlash(QPointF(40, 40), Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(ichi, &tashlash);
  EXPECT_EQ(matn()->toPlainText(), "Matn");
  EXPECT_EQ(ombor.matnOqi(h.id, MatnTuri::chiroyli), "Matn");
}

}  // namespace
}  // namespace zarvo
