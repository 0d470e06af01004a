/*
 * Drives the translation section through its own widgets and methods, with a recording translator
 * in place of a real one, so that a test decides when a run reports progress and how it ends.
 * Muhit holds what outlives a view: the settings store, the shared translator and the model flag.
 * Source text goes through tarjimaBosildi into the translator's list of runs; the test then calls
 * the callbacks kept there and reads the panes, labels and buttons. A second view made from the
 * same Muhit stands for reopening the section. The last test puts the section inside the main
 * window.
 */
#include "ui/tarjima/tarjima_vc.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "ui/vidjetlar/zarvo_uslub.h"
#include "ui/yuklash/download_sheet.h"
#include "support/sahta_rejalar.h"
#include "support/sahta_yuklovchi.h"
#include "ui/oyna/asosiy_oyna.h"
#include "support/temp_home.h"
#include "sahta_bolimlar.h"
#include "accessible_names.h"
#include "tab_order.h"

namespace zarvo {
namespace {

// Records each translation and lets the test end it.
struct SahtaTarjimon final : TarjimaIjrochi {
  // One call of tarjimaQil as it arrived. The callbacks are kept, not called, so a test can fire
  // them late, even after the view that passed them is gone.
  struct Ish {
    std::string matn;
    Til manba{""};
    Til maqsad{""};
    std::function<void(std::size_t, std::size_t)> jarayon;
    std::function<void(TarjimaNatija)> tugadi;
  };
  // Runs in the order they were asked for. An ended run stays in the list, so the size counts the
  // runs begun and index 0 still names the first one after a second has started.
  std::vector<Ish> ishlar;
  // Cancelling is only counted. No callback fires, so the view stays busy until the test ends the
  // run with tugat.
  int bekorlar = 0;

  void tarjimaQil(const std::string& matn, const Til& manba, const Til& maqsad,
                  std::function<void(std::size_t, std::size_t)> jarayon,
                  std::function<void(TarjimaNatija)> tugadi) override {
    ishlar.push_back({matn, manba, maqsad, std::move(jarayon), std::move(tugadi)});
  }
  void bekorQil() override { ++bekorlar; }
  void bolimYashirildi() override { ++yashirishlar; }
  int yashirishlar = 0;

  // Ends run i, which need not be the newest; at() throws when there is no such run.
  void tugat(TarjimaNatija n, std::size_t i) { ishlar.at(i).tugadi(std::move(n)); }
  // Ends the newest run. On an empty list size() - 1 wraps to the largest size_t, and at() throws.
  void tugat(TarjimaNatija n) { tugat(std::move(n), ishlar.size() - 1); }
};

// The order of the members matters: sozlama is built from dir, so dir comes first and is destroyed
// last. Views keep pointers to this object and its store, so a test declares its Muhit before the
// view and the view dies first.
struct Muhit {
  test::TempDir dir;
  Defaults sozlama{dir.path() / "defaults.json"};
  std::shared_ptr<SahtaTarjimon> tarjimon = std::make_shared<SahtaTarjimon>();
  // Read through a lambda whenever the view asks. Changing it does not notify a view that is
  // already open; the test must call modelHolatiniYangila or show the section again.
  bool tayyor = true;
  int modelSoraldi = 0;

  // May be called again on the same Muhit, which gives a new view over the same store and
  // translator. The fixed size is what the banner's geometry checks count on.
  std::unique_ptr<TarjimaVC> yasa() {
    auto vc = std::make_unique<TarjimaVC>(
        TarjimaVC::Qismlari{tarjimon, [this] { return tayyor; }, &sozlama});
    vc->onModelKerak = [this] { ++modelSoraldi; };
    vc->resize(900, 600);
    return vc;
  }
};

std::string matn(const QTextEdit* v) { return v->toPlainText().toStdString(); }
std::string yozuv(const QLabel* l) { return l->text().toStdString(); }
// The second argument is what tilOl falls back to. Callers pass a language other than the one they
// expect, so a failed lookup cannot pass for the right answer.
Til tanlangan(const QComboBox* q, const Til& standart) { return TarjimaVC::tilOl(q, standart); }
const Til de{"deu_Latn"};

// The language row's extent: both boxes and the swap button.
QRect tilQatori(const TarjimaVC& vc) {
  // The swap button is found by its label; the boxes come from the view's accessors. The union
  // gives the row's top and left whichever of the three is tallest or first.
  QRect r = vc.manbaTil()->geometry() | vc.maqsadTil()->geometry();
  for (auto* b : vc.findChildren<QAbstractButton*>())
    if (b->text() == "⇄") r |= b->geometry();
  return r;
}
const Til ja{"jpn_Jpan"};

TEST(TarjimaVC, AnEmptySeamIsRefused) {
  // One exception has to name the three absent parts together, in this order. An exception of
  // another type is not caught here and fails the test.
  try {
    TarjimaVC vc({nullptr, {}, nullptr});
    FAIL() << "refused nothing";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("tarjimon, modelTayyor, sozlama"), std::string::npos) << e.what();
  }
}

TEST(TarjimaVC, SaqlanganTillarVaStandartlar) {
  struct Hol {
    const char* nom;
    // nullopt leaves the key unwritten, which is not the same as storing a text.
    std::optional<std::string> manba, maqsad;
    Til kutilganManba, kutilganMaqsad;
  };
  // Source and target have separate defaults: codes that match no language give uz for the source
  // and ru for the target, just as an unset store does. In that case the store keeps the unknown
  // code although the box shows uz.
  const Hol hollar[] = {
      {"hech narsa saqlanmagan", std::nullopt, std::nullopt, Til::uz, Til::ru},
      {"roʻyxatda yoʻq kodlar", "xyz_Latn", "uzn_latn", Til::uz, Til::ru},
      {"saqlanganlar", "deu_Latn", "jpn_Jpan", de, ja},
  };
  for (const Hol& h : hollar) {
    SCOPED_TRACE(h.nom);
    Muhit m;
    if (h.manba) m.sozlama.setText(TarjimaVC::manbaKalit, *h.manba);
    if (h.maqsad) m.sozlama.setText(TarjimaVC::maqsadKalit, *h.maqsad);
    auto vc = m.yasa();
    EXPECT_EQ(vc->manbaTil()->currentText().toStdString(), h.kutilganManba.nom());
    EXPECT_EQ(vc->maqsadTil()->currentText().toStdString(), h.kutilganMaqsad.nom());
    EXPECT_EQ(vc->manbaTil()->count(), int(Til::hammasi().size()));
    // Reading the store back does not write it.
    EXPECT_EQ(m.sozlama.text(TarjimaVC::manbaKalit), h.manba);
  }
}

TEST(TarjimaVC, TanlovQaytaOchilgandaQaytadi) {
  Muhit m;
  {
    auto vc = m.yasa();
    const int i = vc->maqsadTil()->findText(QString::fromStdString(de.nom()));
    ASSERT_GE(i, 0);
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user,
    // so the signal is emitted by hand.
    vc->maqsadTil()->setCurrentIndex(i);
    emit vc->maqsadTil()->activated(i);
    EXPECT_EQ(m.sozlama.text(TarjimaVC::maqsadKalit), std::nullopt);  // stored on a later turn
    // Runs the postponed store. Both keys are then written, the source too, although only the
    // target was chosen.
    QCoreApplication::processEvents();
    EXPECT_EQ(m.sozlama.text(TarjimaVC::maqsadKalit), de.nllb());
    EXPECT_EQ(m.sozlama.text(TarjimaVC::manbaKalit), Til::uz.nllb());
  }
  // A second store on the same file shows that the choice reached the disk and not just the first
  // object's memory.
  Defaults qayta(m.sozlama.file());
  EXPECT_EQ(qayta.text(TarjimaVC::maqsadKalit), de.nllb());
  auto vc = m.yasa();
  EXPECT_EQ(tanlangan(vc->maqsadTil(), Til::ru), de);
}

TEST(TarjimaVC, YozilganNomVaQaytish) {
  struct Hol {
    const char* nom;
    QString matn;
    bool qatorYoq;  // no row selected
    Til kutilgan;
  };
  const QString nemis = QString::fromStdString(de.nom());
  // Three steps of tilOl show here. An exact name wins, with or without a selected row. Otherwise
  // the selected row counts, which is the default ru, so an upper-case or cut-off name gives ru.
  // With neither, the fallback en comes back.
  const Hol hollar[] = {
      {"toʻliq nom", nemis, false, de},
      {"toʻliq nom, qator tanlanmagan", nemis, true, de},
      {"harf kattaligi boshqa", nemis.toUpper(), false, Til::ru},
      {"nom boshi", nemis.left(3), false, Til::ru},
      {"hech qaysi nom, qator tanlanmagan", "qwerty", true, Til::en},
  };
  for (const Hol& h : hollar) {
    SCOPED_TRACE(h.nom);
    Muhit m;
    auto vc = m.yasa();
    QComboBox* quti = vc->maqsadTil();
    // Must come before setEditText, because clearing the row also clears the text of an editable
    // box.
    if (h.qatorYoq) quti->setCurrentIndex(-1);
    quti->setEditText(h.matn);
    EXPECT_EQ(TarjimaVC::tilOl(quti, Til::en), h.kutilgan);
  }

  // Typing the start of a name completes it; leaving the box stores that language at once.
  Muhit m;
  auto vc = m.yasa();
  vc->show();
  vc->activateWindow();
  // The line edit gets real focus, and with it completion, only in an active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(vc.get()));
  QLineEdit* satr = vc->manbaTil()->lineEdit();
  satr->setFocus();
  satr->selectAll();
  // Four lower-case letters are typed and the completer fills in the rest. The comparison ignores
  // case because the typed letters may stay lower case, though tilOl itself wants the exact name.
  QTest::keyClicks(satr, QString::fromStdString(ja.nom()).left(4).toLower());
  EXPECT_EQ(satr->text().compare(QString::fromStdString(ja.nom()), Qt::CaseInsensitive), 0) << satr->text().toStdString();
  // Stands for leaving the box. No events are processed before the checks, so this path must store
  // at once, unlike activated, which stores on a later turn.
  emit satr->editingFinished();
  EXPECT_EQ(m.sozlama.text(TarjimaVC::manbaKalit), ja.nllb());
  EXPECT_EQ(m.sozlama.text(TarjimaVC::maqsadKalit), Til::ru.nllb());

  // A name still being typed when the section goes away is not stored: the box loses the keyboard
  // only while its parent is torn down, after the section itself is gone.
  satr->selectAll();
  QTest::keyClicks(satr, QString::fromStdString(de.nom()));
  vc.reset();
  EXPECT_EQ(m.sozlama.text(TarjimaVC::manbaKalit), ja.nllb());
}

TEST(TarjimaVC, BoshMatnVaTugmalar) {
  Muhit m;
  auto vc = m.yasa();
  // The window is never shown in this test, so isVisible would be false for any child; isVisibleTo
  // asks whether it would show along with the view.
  EXPECT_TRUE(vc->joyYozuvi()->isVisibleTo(vc.get()));
  EXPECT_FALSE(vc->tarjimaTugma()->isEnabled());
  EXPECT_FALSE(vc->nusxaTugma()->isEnabled());

  vc->manbaView()->setPlainText("  \n\t\n ");
  EXPECT_TRUE(vc->joyYozuvi()->isVisibleTo(vc.get()));
  EXPECT_FALSE(vc->tarjimaTugma()->isEnabled());
  // Called directly, since a click on the disabled button would do nothing: the method has to
  // refuse blank text by itself.
  vc->tarjimaBosildi();
  EXPECT_TRUE(m.tarjimon->ishlar.empty());

  vc->manbaView()->setPlainText(" Salom\n");
  EXPECT_FALSE(vc->joyYozuvi()->isVisibleTo(vc.get()));
  EXPECT_TRUE(vc->tarjimaTugma()->isEnabled());
}

// Tab walks the section in reading order, with the model and without it (the banner on top).
TEST(TarjimaVC, TabBolimTartibida) {
  for (bool tayyor : {true, false}) {
    SCOPED_TRACE(tayyor ? "model bor" : "model yoʻq");
    Muhit m;
    m.tayyor = tayyor;
    auto vc = m.yasa();
    vc->show();
    vc->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(vc.get()));
    vc->modelHolatiniYangila();
    // With text in the source pane the translate button is enabled, and so becomes a Tab stop; Tab
    // skips disabled controls.
    vc->manbaView()->setPlainText("Salom");
    // The first stop: the language box, or the banner's button above it.
    QWidget* birinchi = vc->manbaTil();
    if (!tayyor) {
      for (auto* b : vc->banner()->findChildren<QAbstractButton*>()) birinchi = b;
      // A screen reader on the banner's button hears the banner's text.
      QStringList matnlar;
      for (auto* l : vc->banner()->findChildren<QLabel*>()) matnlar << l->text();
      EXPECT_TRUE(matnlar.contains(birinchi->accessibleDescription())) << birinchi->accessibleDescription().toStdString();
      EXPECT_TRUE(birinchi->accessibleDescription().startsWith("Tarjima uchun model kerak"));
    }
    const auto yol = test::tabWalk(birinchi);
    // A walk of a single stop has no step back and would pass the order check, so a minimum length
    // is asked for first.
    EXPECT_GE(yol.size(), 4u) << test::stopNames(yol);
    EXPECT_EQ(test::readingOrderBreak(yol), "") << test::stopNames(yol);
    EXPECT_EQ(test::unnamedControls(vc.get()), "");
  }
}

TEST(TarjimaVC, TarjimaJarayoniVaNatija) {
  struct Hol {
    const char* nom;
    TarjimaNatija natija;
    std::string natijaMatni, holat;
    bool nusxa;
  };
  // Copying follows the result text, not success alone: an empty translation succeeds and still
  // leaves the button off. A partial result keeps its text, can be copied, and reports the one
  // sentence left as it was. A failure shows the error's own text.
  const Hol hollar[] = {
      {"muvaffaqiyat", TarjimaNatijasi{"Привет", 0}, "Привет", "", true},
      {"boʻsh tarjima", TarjimaNatijasi{"", 0}, "", "", false},
      {"baʼzi jumlalar qolgan", TarjimaNatijasi{"Привет. Dunyo.", 1}, "Привет. Dunyo.",
       "1 ta jumla tarjima qilinmadi va asl holicha qoldi.", true},
      {"model yuklanmadi", tarjimaXatosi(TarjimaXatosi::modelYuklanmadi), "",
       tarjimaXatosi(TarjimaXatosi::modelYuklanmadi).text, false},
  };
  for (const Hol& h : hollar) {
    SCOPED_TRACE(h.nom);
    Muhit m;
    auto vc = m.yasa();
    vc->show();
    // An old result, so that the empty pane checked below proves that starting a run clears it.
    vc->natijaView()->setPlainText("eski");
    vc->manbaView()->setPlainText(" Salom.\n");
    vc->tarjimaBosildi();
    ASSERT_EQ(m.tarjimon->ishlar.size(), 1u);
    // The reference stays valid because no second run is added to the vector in this test.
    const auto& ish = m.tarjimon->ishlar[0];
    // The text goes over untrimmed; blanks matter only in deciding whether there is anything to
    // translate.
    EXPECT_EQ(ish.matn, " Salom.\n");
    EXPECT_EQ(ish.manba, Til::uz);
    EXPECT_EQ(ish.maqsad, Til::ru);
    EXPECT_TRUE(vc->ishHolati());
    EXPECT_EQ(vc->tarjimaTugma()->text(), "Bekor qilish");
    EXPECT_TRUE(vc->tarjimaTugma()->isEnabled());
    EXPECT_TRUE(vc->jarayonBar()->isVisible());
    EXPECT_EQ(vc->jarayonBar()->value(), 0);
    EXPECT_EQ(yozuv(vc->jarayonYozuv()), "Tayyorlanmoqda…");
    EXPECT_EQ(matn(vc->natijaView()), "");

    // The bar counts in thousandths: 3 of 10 sentences gives 300.
    ish.jarayon(3, 10);
    EXPECT_EQ(yozuv(vc->jarayonYozuv()), "3 / 10 jumla");
    EXPECT_EQ(vc->jarayonBar()->value(), 300);

    m.tarjimon->tugat(h.natija);
    EXPECT_FALSE(vc->ishHolati());
    EXPECT_EQ(vc->tarjimaTugma()->text(), "Tarjima");
    EXPECT_TRUE(vc->tarjimaTugma()->isEnabled());
    EXPECT_FALSE(vc->jarayonBar()->isVisible());
    EXPECT_EQ(matn(vc->natijaView()), h.natijaMatni);
    EXPECT_EQ(yozuv(vc->jarayonYozuv()), h.holat);
    EXPECT_EQ(vc->nusxaTugma()->isEnabled(), h.nusxa);
    EXPECT_EQ(matn(vc->manbaView()), " Salom.\n");
  }
}

TEST(TarjimaVC, IkkinchiBosishBekorQiladi) {
  Muhit m;
  auto vc = m.yasa();
  vc->manbaView()->setPlainText("Salom.");
  vc->tarjimaBosildi();
  // The same method starts and cancels. While a run is on, a press asks the translator to stop and
  // adds no run.
  vc->tarjimaBosildi();
  EXPECT_EQ(m.tarjimon->bekorlar, 1);
  EXPECT_EQ(m.tarjimon->ishlar.size(), 1u);
  EXPECT_TRUE(vc->ishHolati());  // until the translator answers
  EXPECT_EQ(vc->tarjimaTugma()->text(), "Bekor qilish");
  m.tarjimon->tugat(tarjimaXatosi(TarjimaXatosi::bekorQilindi));
  EXPECT_EQ(yozuv(vc->jarayonYozuv()), "Tarjima bekor qilindi.");
  EXPECT_EQ(vc->tarjimaTugma()->text(), "Tarjima");
  EXPECT_EQ(matn(vc->natijaView()), "");
  EXPECT_FALSE(vc->nusxaTugma()->isEnabled());
}

TEST(TarjimaVC, NusxaFaqatNatijaniOladi) {
  Muhit m;
  auto vc = m.yasa();
  vc->manbaView()->setPlainText("Salom.");
  vc->tarjimaBosildi();
  m.tarjimon->tugat(TarjimaNatijasi{"Привет.\nМир.", 0});
  // Known text on the clipboard first, so the final check can pass only if the click replaced it.
  QGuiApplication::clipboard()->setText("oldingi");
  vc->nusxaTugma()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Привет.\nМир.");
}

TEST(TarjimaVC, Almashtirish) {
  struct Hol {
    const char* nom;
    std::string natija;
    std::string kutilganManba, kutilganNatija;
  };
  // The swap starts from the defaults uz and ru. Texts change places only when there is a result;
  // with an empty one the source text stays, so swapping never wipes what was typed.
  const Hol hollar[] = {
      {"natija yoʻq: faqat tillar", "", "Salom", ""},
      {"natija bor: matnlar ham", "Привет", "Привет", "Salom"},
  };
  for (const Hol& h : hollar) {
    SCOPED_TRACE(h.nom);
    Muhit m;
    auto vc = m.yasa();
    vc->manbaView()->setPlainText("Salom");
    vc->natijaView()->setPlainText(QString::fromStdString(h.natija));
    vc->tillarniAlmashtir();
    EXPECT_EQ(tanlangan(vc->manbaTil(), Til::uz), Til::ru);
    EXPECT_EQ(tanlangan(vc->maqsadTil(), Til::ru), Til::uz);
    EXPECT_EQ(vc->manbaTil()->currentText().toStdString(), Til::ru.nom());
    EXPECT_EQ(matn(vc->manbaView()), h.kutilganManba);
    EXPECT_EQ(matn(vc->natijaView()), h.kutilganNatija);
    // Read with no turn of the event loop in between: a swap stores both languages at once.
    EXPECT_EQ(m.sozlama.text(TarjimaVC::manbaKalit), Til::ru.nllb());
    EXPECT_EQ(m.sozlama.text(TarjimaVC::maqsadKalit), Til::uz.nllb());
  }
}

TEST(TarjimaVC, UzatishTarjimaniBoshlaydimi) {
  struct Hol {
    const char* nom;
    std::optional<Til> maqsad;
    bool tayyor;
    bool boshlanadi;
    Til kutilganMaqsad;
    // Where the keyboard goes: the result pane, else the target language box.
    bool natijaga;
  };
  // A run starts only with both a target and a model. The source becomes uz in place of the saved
  // eng_Latn, while a missing target keeps the saved ja. The target box gets the keyboard only
  // when a target is still to be chosen and the model is there; without a model the boxes are
  // disabled.
  const Hol hollar[] = {
      {"maqsad bilan, model tayyor", de, true, true, de, true},
      {"maqsadsiz", std::nullopt, true, false, ja, false},
      {"model yoʻq", de, false, false, de, true},
      {"maqsadsiz, model yoʻq", std::nullopt, false, false, ja, true},
  };
  for (const Hol& h : hollar) {
    SCOPED_TRACE(h.nom);
    Muhit m;
    m.sozlama.setText(TarjimaVC::manbaKalit, "eng_Latn");
    m.sozlama.setText(TarjimaVC::maqsadKalit, ja.nllb());
    m.tayyor = h.tayyor;
    auto vc = m.yasa();
    vc->matnniQabulQil("Hujjat matni.", h.maqsad);
    EXPECT_EQ(matn(vc->manbaView()), "Hujjat matni.");
    EXPECT_EQ(tanlangan(vc->manbaTil(), Til::ru), Til::uz);
    EXPECT_EQ(tanlangan(vc->maqsadTil(), Til::ru), h.kutilganMaqsad);
    EXPECT_EQ(m.sozlama.text(TarjimaVC::manbaKalit), Til::uz.nllb());
    EXPECT_EQ(m.sozlama.text(TarjimaVC::maqsadKalit), h.kutilganMaqsad.nllb());
    EXPECT_EQ(vc->ishHolati(), h.boshlanadi);
    // Fatal on a mismatch, so that ishlar[0] below is not read from an empty list.
    ASSERT_EQ(m.tarjimon->ishlar.size(), h.boshlanadi ? 1u : 0u);
    if (h.boshlanadi) {
      EXPECT_EQ(m.tarjimon->ishlar[0].manba, Til::uz);
      EXPECT_EQ(m.tarjimon->ishlar[0].maqsad, *h.maqsad);
    }
    // A hand-over without a model only shows the text; it does not ask for the download, as
    // pressing translate does.
    EXPECT_EQ(m.modelSoraldi, 0);
    // focusWidget gives the child last given the focus, even though this window is never shown.
    // The cast gives both branches of the conditional one pointer type.
    EXPECT_EQ(vc->focusWidget(), h.natijaga ? static_cast<QWidget*>(vc->natijaView()) : vc->maqsadTil());
  }
}

// A hand-over or a swap while a translation runs leaves that run behind: whatever it ends with
// (a cancel, or a success because the cancel came during its last sentence), it writes nothing.
TEST(TarjimaVC, EskirganIshNatijasiYozilmaydi) {
  struct Hol {
    const char* nom;
    bool almashtir;  // else a hand-over
    TarjimaNatija eskiNatija;
  };
  const Hol hollar[] = {
      {"uzatish, eski ish bekor boʻldi", false, tarjimaXatosi(TarjimaXatosi::bekorQilindi)},
      {"uzatish, eski ish oxirgi jumlada tugadi", false, TarjimaNatijasi{"Старый перевод.", 0}},
      {"almashtirish, eski ish bekor boʻldi", true, tarjimaXatosi(TarjimaXatosi::bekorQilindi)},
      {"almashtirish, eski ish oxirgi jumlada tugadi", true, TarjimaNatijasi{"Старый перевод.", 0}},
  };
  for (const Hol& h : hollar) {
    SCOPED_TRACE(h.nom);
    Muhit m;
    auto vc = m.yasa();
    vc->show();
    vc->manbaView()->setPlainText("Eski matn.");
    vc->tarjimaBosildi();
    m.tarjimon->ishlar[0].jarayon(1, 2);

    if (h.almashtir)
      vc->tillarniAlmashtir();
    else
      vc->matnniQabulQil("Yangi matn.", de);
    EXPECT_EQ(m.tarjimon->bekorlar, 1);
    EXPECT_EQ(m.tarjimon->ishlar.size(), 1u);  // a hand-over never starts while one runs
    EXPECT_TRUE(vc->ishHolati());
    // Taken after the change: "Yangi matn." for a hand-over, still "Eski matn." for a swap, since
    // the running translation had already emptied the result pane.
    const std::string manba = matn(vc->manbaView());

    // Late progress from the abandoned run is ignored, so the label keeps 1 / 2. Its end still has
    // to free the view, but without a text or a status.
    m.tarjimon->ishlar[0].jarayon(2, 2);
    EXPECT_EQ(yozuv(vc->jarayonYozuv()), "1 / 2 jumla");
    m.tarjimon->tugat(h.eskiNatija, 0);

    EXPECT_FALSE(vc->ishHolati());
    EXPECT_EQ(vc->tarjimaTugma()->text(), "Tarjima");
    EXPECT_TRUE(vc->tarjimaTugma()->isEnabled());
    EXPECT_FALSE(vc->jarayonBar()->isVisible());
    EXPECT_EQ(matn(vc->natijaView()), "");
    EXPECT_EQ(yozuv(vc->jarayonYozuv()), "");
    EXPECT_FALSE(vc->nusxaTugma()->isEnabled());
    EXPECT_EQ(matn(vc->manbaView()), manba);

    // The next run is the view's own again.
    vc->tarjimaBosildi();
    ASSERT_EQ(m.tarjimon->ishlar.size(), 2u);
    EXPECT_EQ(m.tarjimon->ishlar[1].matn, manba);
    m.tarjimon->tugat(TarjimaNatijasi{"Yangi tarjima.", 0});
    EXPECT_EQ(matn(vc->natijaView()), "Yangi tarjima.");
    EXPECT_TRUE(vc->nusxaTugma()->isEnabled());
  }
}

// A section closed while its translation runs: the late progress and result land nowhere, not even
// in a section opened in its place (which the allocator usually puts at the same address) whose own
// first run has the same run number.
TEST(TarjimaVC, YopilganBolimgaKechQolganJavob) {
  Muhit m;
  auto vc = m.yasa();
  vc->manbaView()->setPlainText("Salom.");
  vc->tarjimaBosildi();
  // The translator is shared with Muhit and survives the view, so the first run's callbacks can
  // still be called below and must not reach the destroyed view.
  vc.reset();
  auto yangi = m.yasa();
  yangi->manbaView()->setPlainText("Xayr.");
  yangi->tarjimaBosildi();
  ASSERT_EQ(m.tarjimon->ishlar.size(), 2u);

  m.tarjimon->ishlar[0].jarayon(1, 1);
  m.tarjimon->tugat(TarjimaNatijasi{"Привет.", 0}, 0);
  EXPECT_TRUE(yangi->ishHolati());
  EXPECT_EQ(yozuv(yangi->jarayonYozuv()), "Tayyorlanmoqda…");
  EXPECT_EQ(yangi->jarayonBar()->value(), 0);
  EXPECT_EQ(matn(yangi->natijaView()), "");
  // Closing a section does not cancel its run.
  EXPECT_EQ(m.tarjimon->bekorlar, 0);

  m.tarjimon->tugat(TarjimaNatijasi{"До свидания.", 0}, 1);
  EXPECT_FALSE(yangi->ishHolati());
  EXPECT_EQ(matn(yangi->natijaView()), "До свидания.");
}

TEST(TarjimaVC, ModelBanneri) {
  Muhit m;
  m.tayyor = false;
  auto vc = m.yasa();
  vc->show();
  QApplication::processEvents();
  vc->manbaView()->setPlainText("Salom.");

  struct Holat {
    bool tayyor;
    bool banner, qutilar, tahrir, joy, tarjima;
  };
  auto tekshir = [&](const Holat& k) {
    EXPECT_EQ(vc->banner()->isVisible(), k.banner);
    EXPECT_EQ(vc->manbaTil()->isEnabled(), k.qutilar);
    EXPECT_EQ(vc->maqsadTil()->isEnabled(), k.qutilar);
    EXPECT_EQ(!vc->manbaView()->isReadOnly(), k.tahrir);
    EXPECT_EQ(vc->joyYozuvi()->isVisible(), k.joy);
    EXPECT_EQ(vc->tarjimaTugma()->isEnabled(), k.tarjima);
  };
  {
    SCOPED_TRACE("model yoʻq");
    tekshir({false, true, false, false, false, false});
    vc->manbaView()->clear();
    tekshir({false, true, false, false, false, false});  // no placeholder without a model
    EXPECT_TRUE(vc->natijaView()->isReadOnly());
    // A margin of 24 on each side leaves the banner 900 - 48 = 852 wide. QRect::bottom() is the
    // last row inside, so the 1 steps below it before the gap of 16: a banner 68 high ends at 91
    // and the language row starts at 108.
    EXPECT_EQ(vc->banner()->geometry().topLeft(), QPoint(24, 24));
    EXPECT_EQ(vc->banner()->width(), 900 - 48);
    EXPECT_GE(vc->banner()->height(), 68);
    EXPECT_EQ(tilQatori(*vc).top(), vc->banner()->geometry().bottom() + 1 + 16);
  }

  // The banner's button and a translate request without a model both ask for the model.
  auto* yukla = [&]() -> QAbstractButton* {
    for (auto* b : vc->banner()->findChildren<QAbstractButton*>())
      if (b->text() == "Yuklab olish") return b;
    return nullptr;
  }();
  ASSERT_NE(yukla, nullptr);
  yukla->click();
  EXPECT_EQ(m.modelSoraldi, 1);
  // The pane was cleared above; with text in it again, the missing model is the only reason left
  // for no run to start.
  vc->manbaView()->setPlainText("Salom.");
  vc->tarjimaBosildi();
  EXPECT_EQ(m.modelSoraldi, 2);
  EXPECT_TRUE(m.tarjimon->ishlar.empty());
  EXPECT_FALSE(vc->ishHolati());

  m.tayyor = true;
  vc->modelHolatiniYangila();
  // Lets the pending layout run before positions are read.
  QApplication::processEvents();
  {
    SCOPED_TRACE("model tayyor");
    tekshir({true, false, true, true, false, true});
    // No gap where the banner was.
    EXPECT_EQ(tilQatori(*vc).top(), 40);
    EXPECT_EQ(tilQatori(*vc).left(), 24);
  }
}

// The section inside the main window: hand-overs reach it, its banner starts the window's model
// download, showing the section again looks at the model anew, and leaving it tells the translator.
TEST(TarjimaVC, AsosiyOynadaIshlaydi) {
  Muhit m;
  m.tayyor = false;
  test::Jurnal jurnal;
  ManualClock soat;
  test::SahtaRejalar rejalar(soat);
  AsosiyOynaQismlari q{test::sahtaBolimlar(jurnal), rejalar.rejalashtiruvchi(), &m.sozlama,
                       [] { return std::make_unique<test::SahtaYuklovchi>(); },
                       HotKeyConfig{40, CarbonMod::control | CarbonMod::option, "D"}};
  // Replaces one of the fake sections with the real one. It is created with ota as its parent,
  // which therefore owns it.
  q.bolimlar.tarjima = [&m](QWidget* ota) {
    return new TarjimaVC({m.tarjimon, [&m] { return m.tayyor; }, &m.sozlama}, ota);
  };
  AsosiyOyna o(std::move(q));

  o.tarjimagaMatn("Salom.", de);
  EXPECT_EQ(o.joriyBolim(), Bolim::tarjima);
  auto* vc = dynamic_cast<TarjimaVC*>(o.tarjima());
  ASSERT_NE(vc, nullptr);
  EXPECT_EQ(matn(vc->manbaView()), "Salom.");
  EXPECT_TRUE(m.tarjimon->ishlar.empty());
  EXPECT_TRUE(vc->banner()->isVisible());

  vc->modelniYukla();
  ASSERT_NE(o.tarjimaYuklovchi(), nullptr);
  // Turns null when the dialog is destroyed, which happens later than closePressed; the window's
  // own accessor is null right after it.
  const QPointer<QDialog> yuklovchiOynasi = o.tarjimaYuklovchi()->window();
  o.tarjimaYuklovchi()->closePressed();
  EXPECT_EQ(o.tarjimaYuklovchi(), nullptr);

  m.tayyor = true;
  // The section is already the current one, so this checks that showing it again rereads the model
  // flag.
  o.korsat(Bolim::tarjima);
  EXPECT_FALSE(vc->banner()->isVisible());
  o.tarjimagaMatn("Xayr.", ja);
  ASSERT_EQ(m.tarjimon->ishlar.size(), 1u);
  EXPECT_EQ(m.tarjimon->ishlar[0].matn, "Xayr.");
  EXPECT_EQ(m.tarjimon->ishlar[0].manba, Til::uz);
  EXPECT_EQ(m.tarjimon->ishlar[0].maqsad, ja);
  // Counted from here because earlier steps may have hidden the section too; leaving it must add
  // exactly one.
  const int yashirishlar = m.tarjimon->yashirishlar;
  o.korsat(Bolim::audio);
  EXPECT_EQ(m.tarjimon->yashirishlar, yashirishlar + 1);
  // The closed sheet is let go from the event loop, before the window it sits on ends with the test.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !yuklovchiOynasi; }));
}

}  // namespace
}  // namespace zarvo
