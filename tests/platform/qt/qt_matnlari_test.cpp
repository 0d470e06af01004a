// Qt's own dialogs in Uzbek: every text Qt asks a translator for while a message box or its file
// dialog is built and shown is answered, and the pictures of both go to the artefacts folder.
#include "platform/qt/qt_matnlari.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <set>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace zarvo {
namespace {

// Installed under QtMatnlari, it sees only what QtMatnlari left unanswered: Qt's texts, apart from
// key names (shortcuts read "Alt+Left" in Uzbek too) and the test's own picture writer.
class Kuzatuvchi final : public QTranslator {
 public:
  // Qt asks the translators in turn until one gives a text that is not null, so a call here means
  // QtMatnlari had none. The empty QString passes the question on, and Qt falls back to the source
  // text. A missed "OK" in the context "QDialogButtonBox" is kept as "QDialogButtonBox | OK".
  QString translate(const char* context, const char* sourceText, const char*, int) const override {
    const std::string k = context ? context : "", m = sourceText ? sourceText : "";
    // rfind() with position 0 matches only at the start, so this is a prefix test: contexts that
    // do not begin with "Q" are not recorded.
    if (k.rfind("Q", 0) != 0 || k == "QShortcut" || k == "QImageWriter" || m.rfind("Alt+", 0) == 0) return {};
    javobsiz.insert(k + " | " + m);
    return {};
  }
  // No translation file is loaded, so the base class would report this translator as empty
  // although translate() does its work in code.
  bool isEmpty() const override { return false; }
  // Mutable because translate() is const in QTranslator; a set, so a text asked for repeatedly is
  // listed once.
  mutable std::set<std::string> javobsiz;
};

std::string matnlar(const std::set<std::string>& s) {
  std::string out;
  for (const auto& m : s) out += m + "\n";
  return out;
}

class QtMatnlariTest : public ::testing::Test {
 protected:
  // The translator installed last is asked first, so the observer must go in before QtMatnlari.
  // The other way round it would record every Qt text, answered or not.
  QtMatnlariTest() {
    QCoreApplication::installTranslator(&kuzatuvchi);
    QCoreApplication::installTranslator(&matnlar_);
    kuzatuvchi.javobsiz.clear();  // what was asked before QtMatnlari was there to answer
  }
  ~QtMatnlariTest() override {
    QCoreApplication::removeTranslator(&matnlar_);
    QCoreApplication::removeTranslator(&kuzatuvchi);
  }
  // A failed ASSERT here returns from this helper only; the calling test goes on with its own
  // checks.
  void rasm(QWidget& w, const char* nom) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    // grab() renders the widget into a pixmap, and save() picks the format from the name's
    // extension. It returns false when the file cannot be written, which fails the test.
    EXPECT_TRUE(w.grab().save(QString(ZARVO_ARTEFAKTLAR "/") + nom));
  }

  Kuzatuvchi kuzatuvchi;
  QtMatnlari matnlar_;
};

TEST_F(QtMatnlariTest, MessageBoxButtons) {
  QMessageBox m(QMessageBox::Warning, "Zarvo", "Matn", QMessageBox::Ok | QMessageBox::Cancel);
  // Detailed text makes the box add a button for showing it, so that button's label is asked for
  // as well.
  m.setDetailedText("Batafsil matn");
  rasm(m, "qt_xabar_oynasi.png");
  struct Hol {
    QMessageBox::StandardButton tugma;
    const char* matn;
  };
  for (const Hol& h : {Hol{QMessageBox::Ok, "Yaxshi"}, Hol{QMessageBox::Cancel, "Bekor qilish"},
                       Hol{QMessageBox::Yes, "&Ha"}, Hol{QMessageBox::No, "&Yoʻq"},
                       Hol{QMessageBox::Save, "Saqlash"}, Hol{QMessageBox::Open, "Ochish"},
                       Hol{QMessageBox::Close, "Yopish"}}) {
    QMessageBox b(QMessageBox::Information, "Zarvo", "Matn", h.tugma);
    ASSERT_NE(b.button(h.tugma), nullptr);
    // The raw text is compared, so the "&" that marks the mnemonic letter is part of the expected
    // value.
    EXPECT_EQ(b.button(h.tugma)->text().toStdString(), h.matn);
  }
  EXPECT_TRUE(kuzatuvchi.javobsiz.empty()) << matnlar(kuzatuvchi.javobsiz);
}

TEST_F(QtMatnlariTest, FileDialogs) {
  test::TempDir papka;
  // Opening for writing creates an empty file, which gives the dialog an entry that passes its
  // "*.wav" filter.
  QFile((papka.path() / "ovoz.wav").c_str()).open(QIODevice::WriteOnly);
  struct Hol {
    QFileDialog::AcceptMode rejim;
    const char* tugma;
    const char* rasm;
  };
  for (const Hol& h : {Hol{QFileDialog::AcceptOpen, "&Ochish", "qt_fayl_ochish.png"},
                       Hol{QFileDialog::AcceptSave, "&Saqlash", "qt_fayl_saqlash.png"}}) {
    QFileDialog d(nullptr, "Fayl", QString::fromStdString(papka.path().string()), "Audio (*.wav)");
    // A native dialog would bypass Qt's widgets, leaving findChildren() below with no labels or
    // buttons to read.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(h.rejim);
    d.setViewMode(QFileDialog::Detail);
    rasm(d, h.rasm);
    std::set<std::string> tugmalar;
    for (auto* b : d.findChildren<QPushButton*>()) tugmalar.insert(b->text().toStdString());
    EXPECT_TRUE(tugmalar.count(h.tugma)) << matnlar(tugmalar);
    EXPECT_TRUE(tugmalar.count("Bekor qilish")) << matnlar(tugmalar);
    std::set<std::string> yozuvlar;
    for (auto* l : d.findChildren<QLabel*>()) yozuvlar.insert(l->text().toStdString());
    EXPECT_TRUE(yozuvlar.count("Joy:")) << matnlar(yozuvlar);
  }
  EXPECT_TRUE(kuzatuvchi.javobsiz.empty()) << matnlar(kuzatuvchi.javobsiz);
}

// The text fields' own menus say what the application's "Tahrir" menu says.
TEST_F(QtMatnlariTest, TextFieldMenusUseTheEditMenusWords) {
  namespace T = tahrirSozi;
  const std::vector<std::string> tahrir = {T::orqagaQaytarish, T::qaytarish, T::kesish,          T::nusxaOlish,
                                           T::qoyish,          T::ochirish,  T::hammasiniTanlash};
  QLineEdit qator("matn");
  QTextEdit matn("matn");
  QPlainTextEdit oddiy("matn");
  // Built in a lambda because an initializer list would have to copy the unique_ptrs. The caller
  // owns these menus; declared after the text fields, they are destroyed before them, so a field
  // cannot delete a child menu first.
  const std::vector<std::pair<const char*, std::unique_ptr<QMenu>>> menyular = [&] {
    std::vector<std::pair<const char*, std::unique_ptr<QMenu>>> v;
    v.emplace_back("QLineEdit", qator.createStandardContextMenu());
    v.emplace_back("QTextEdit", matn.createStandardContextMenu());
    v.emplace_back("QPlainTextEdit", oddiy.createStandardContextMenu());
    return v;
  }();
  for (const auto& [nom, menyu] : menyular) {
    std::vector<std::string> bandlar;
    // Separators have no words to compare. The shortcut follows a tab in the action's text, so
    // "Copy\tCtrl+C" is cut to "Copy".
    for (QAction* a : menyu->actions())
      if (!a->isSeparator()) bandlar.push_back(a->text().section('\t', 0, 0).toStdString());
    // Vectors are compared, so the order and number of entries must match too.
    EXPECT_EQ(bandlar, tahrir) << nom;
  }
  EXPECT_TRUE(kuzatuvchi.javobsiz.empty()) << matnlar(kuzatuvchi.javobsiz);
}

}  // namespace
}  // namespace zarvo
