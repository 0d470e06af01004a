// The main window from the keyboard alone, under the test X server: per section the order Tab
// walks, what Return and Space do on the control that has the focus, Escape, the menu bar from F10,
// and where the focus lands when the control that had it goes away (a document opened, a text
// handed to translation, an AI action, the AI connection check), deleting a history row, and what a
// screen reader hears on the way (an AT-SPI listener). The test application logs every move of the
// focus ("fokus: <class> «<name>»"); screenshots of the focus rings go to <build>/artefacts.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "ai/kalitlar.h"
#include "ai/llm_sozlama.h"
#include "app/diktovka_tarixi.h"
#include "app/ilova_jarayoni.h"
#include "platform/x11/x11_test_clients.h"
#include "core/apostrof.h"
#include "core/atomic_file.h"
#include "core/defaults.h"
#include "core/iso_sana.h"
#include "core/yollar.h"
#include "studio/hujjat_ombori.h"
#include "support/http_test_server.h"
#include "support/atspi_listener.h"
#include "support/private_keyring.h"
#include "translation/tarjima_model.h"
#include "support/kutish.h"

namespace zarvo {
namespace {

// The focus moves the application has logged so far, oldest first.
std::vector<std::string> fokuslar() {
  std::vector<std::string> r;
  std::istringstream log(test::logMatni());
  const std::string belgi = "fokus: ";
  for (std::string qator; std::getline(log, qator);)
    if (auto i = qator.find(belgi); i != std::string::npos) r.push_back(qator.substr(i + belgi.size()));
  return r;
}

class KlaviaturaE2E : public ::testing::Test {
 protected:
  void ishgaTushir() {
    ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
    ilova_ = std::make_unique<test::IlovaJarayoni>(ZARVO_SINOV_ILOVASI, std::vector<std::string>{"--autostart"});
    ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
    ASSERT_TRUE(test::oynaniKut("Zarvo"));
    // The window's content takes the keyboard as it opens: that first move is logged before the
    // test's first key, so no later move is taken for the effect of another key.
    ASSERT_TRUE(test::waitFor([] { return !fokuslar().empty(); }, 10)) << test::logMatni();
  }

  // Presses the keys and gives where the focus went; empty when it did not move.
  static std::string bos(const std::vector<unsigned long>& tugmalar) {
    const std::size_t oldin = fokuslar().size();
    test::tugmalarBos(tugmalar);
    if (!test::waitFor([&] { return fokuslar().size() > oldin; }, 10)) return "";
    return fokuslar().back();
  }
  static std::string tab() { return bos({XK_Tab}); }
  // Waits until the focus has come to rest on `nom`: the last move logged; false on time-out.
  static bool fokusKut(const std::string& nom) {
    return test::waitFor(
        [&] {
          const auto f = fokuslar();
          return !f.empty() && f.back() == nom;
        },
        10);
  }
  static std::string oxirgiFokus() {
    const auto f = fokuslar();
    return f.empty() ? "" : f.back();
  }
  static std::string orqaga() { return bos({XK_Shift_L, XK_Tab}); }

  // Starts the application and asks for the translation model from the section's banner.
  void tarjimaModeliniSora() {
    ishgaTushir();
    test::tugmalarBos({XK_Control_L, XK_3});
    ASSERT_TRUE(fokusKut("QPushButton «Yuklab olish»")) << oxirgiFokus();
    test::tugmalarBos({XK_Return});
    ASSERT_TRUE(test::oynaniKut("Tarjima modeli"));
  }

  // Tabs forward until the focus reaches a control whose log line holds `nom`; every stop on the
  // way, that one last. Gives up after `enKopi` stops.
  static std::vector<std::string> tabBilan(const std::string& nom, int enKopi = 12) {
    std::vector<std::string> yol;
    while (int(yol.size()) < enKopi) {
      yol.push_back(tab());
      if (yol.back().find(nom) != std::string::npos || yol.back().empty()) break;
    }
    return yol;
  }

  // A history of n entries, "yozuv 0" (the newest, a minute apart) to "yozuv <n - 1>".
  static void tarixYoz(int n) {
    const double hozir = Clock::system().wall();
    std::string fayl = "[";
    for (int i = 0; i < n; ++i)
      fayl += std::string(i ? "," : "") + R"({"id":"ID-)" + std::to_string(i) + R"(","matn":"yozuv )" +
              std::to_string(i) + R"(","sana":")" + isoSana(hozir - 60.0 * i) + R"(","davomiylik":1})";
    ASSERT_TRUE(makeFolders(Yollar::diktovkaTarixi().parent_path()));
    ASSERT_TRUE(writeFileAtomically(Yollar::diktovkaTarixi(), fayl + "]"));
  }

  // The window's picture once the last change has been painted.
  static std::string rasm(const std::string& fayl) {
    auto yol = test::tinchRasm("Zarvo", fayl);
    EXPECT_TRUE(yol) << fayl;
    return yol ? readWholeFile(*yol).value_or("") : "";
  }

  test::IlovaMuhiti muhit_;
  // The application's documents, as the application finds them.
  HujjatOmbori ombor_{Yollar::hujjatlar(), hujjatFayliniYoz, Clock::system()};
  std::unique_ptr<test::IlovaJarayoni> ilova_;
};

// The window opens with the keyboard on the dictation section's first control, and each section
// chosen by its shortcut takes it on its own first control: a screen reader starts on a control.
TEST_F(KlaviaturaE2E, EachSectionOpensOnItsFirstControl) {
  ishgaTushir();
  EXPECT_TRUE(fokusKut("QWidget «Bosing va gapiring»")) << oxirgiFokus();
  test::tugmalarBos({XK_Control_L, XK_2});
  EXPECT_TRUE(fokusKut("QPushButton «Fayl tanlash»")) << oxirgiFokus();
  test::tugmalarBos({XK_Control_L, XK_3});
  EXPECT_TRUE(fokusKut("QPushButton «Yuklab olish»")) << oxirgiFokus();
  test::tugmalarBos({XK_Control_L, XK_1});
  EXPECT_TRUE(fokusKut("QWidget «Bosing va gapiring»")) << oxirgiFokus();
}

// The bar above the sections, then the section: the three segments, the gear, the recording card,
// the history list (named by its current row: the text and its time), and round again. Return and
// Space press what has the focus.
TEST_F(KlaviaturaE2E, DictationSectionWalk) {
  DiktovkaTarixi tarix(Yollar::diktovkaTarixi());
  ASSERT_TRUE(tarix.qoshish(DiktovkaYozuvi("Ertaga soat oʻnda uchrashamiz", 3, Clock::system().wall())));
  ishgaTushir();
  // Wherever the focus starts, one full round from the first segment.
  ASSERT_FALSE(tabBilan("«Yozish»").empty());
  const std::vector<std::string> aylana{tab(), tab(), tab(), tab(), tab(), tab()};
  const std::string royxat = "zarvo::TarixRoyxati «Ertaga soat oʻnda uchrashamiz, bugun ";
  EXPECT_EQ(std::vector<std::string>(aylana.begin(), aylana.begin() + 4),
            (std::vector<std::string>{"QAbstractButton «Audio»", "QAbstractButton «Tarjima»", "QToolButton «Sozlamalar»",
                                      "QWidget «Bosing va gapiring»"}));
  EXPECT_TRUE(aylana[4].starts_with(royxat)) << aylana[4];
  EXPECT_EQ(aylana[5], "QAbstractButton «Yozish»");
  EXPECT_TRUE(orqaga().starts_with(royxat));
  rasm("klaviatura-tarix-qatori.png");
  EXPECT_EQ(orqaga(), "QWidget «Bosing va gapiring»");
  rasm("klaviatura-karta.png");

  // Return starts a dictation on the card and Space ends it.
  test::tugmalarBos({XK_Return});
  ASSERT_TRUE(test::logdaKut("record start: ok")) << test::logMatni();
  ASSERT_TRUE(test::logdaKut("mikrofon: birinchi namunalar keldi")) << test::logMatni();
  // The application takes presses less than 0.4 s apart for one (a key's auto-repeat): a lower
  // bound, not a guess at its speed.
  test::kut(0.5);
  test::tugmalarBos({XK_space});
  ASSERT_TRUE(test::waitFor([&] { return tarix.oqi().size() == 2; }, 20)) << test::logMatni();

  // Return on the gear opens the settings sheet; Escape closes it and the focus comes back.
  EXPECT_EQ(orqaga(), "QToolButton «Sozlamalar»");
  rasm("klaviatura-sozlamalar.png");
  // The sheet takes the keyboard: its first control has the focus.
  const std::string varaqda = bos({XK_Return});
  ASSERT_TRUE(test::oynaniKut("Sozlamalar"));
  rasm("klaviatura-varaq.png");
  EXPECT_EQ(varaqda, "QPushButton «Oʻzgartirish»");
  EXPECT_EQ(bos({XK_Escape}), "QToolButton «Sozlamalar»");
  ASSERT_TRUE(test::oynaniKut("Sozlamalar", false));

  // Return on a segment switches the section: the next stops are the studio's.
  EXPECT_EQ(orqaga(), "QAbstractButton «Tarjima»");
  EXPECT_EQ(orqaga(), "QAbstractButton «Audio»");
  rasm("klaviatura-segment.png");
  // The Tabs reach the application after this press, and the section changes as it is handled.
  test::tugmalarBos({XK_Return});
  EXPECT_EQ(tabBilan("Fayl tanlash").back(), "QPushButton «Fayl tanlash»");
}

// The history at the keyboard over a full list: one Tab stop in and one out, whose rows the arrows
// walk, each read by its own text and time; Ctrl+C copies the current row, and so does the first
// item of the menu the Menu key opens on it.
TEST_F(KlaviaturaE2E, HistoryListFromTheKeyboard) {
  const int n = int(DiktovkaTarixi::chegara);
  tarixYoz(n);
  ishgaTushir();
  ASSERT_TRUE(test::logdaKut("tarix: 200 qator, birinchisi «yozuv 0»")) << test::logMatni();
  ASSERT_EQ(tabBilan("Bosing va gapiring").back(), "QWidget «Bosing va gapiring»");
  const std::string birinchi = tab();
  EXPECT_TRUE(birinchi.starts_with("zarvo::TarixRoyxati «yozuv 0, ")) << birinchi;
  test::tugmalarBos({XK_Down});
  test::tugmalarBos({XK_Control_L, XK_c});
  EXPECT_TRUE(test::waitFor([] { return test::readClipboard("UTF8_STRING") == "yozuv 1"; }, 10));
  rasm("klaviatura-tarix-ikkinchi.png");
  EXPECT_EQ(tab(), "QAbstractButton «Yozish»");
  // Back on the row it left, which a screen reader reads by its own name.
  const std::string ikkinchi = orqaga();
  EXPECT_TRUE(ikkinchi.starts_with("zarvo::TarixRoyxati «yozuv 1, ")) << ikkinchi;
  EXPECT_EQ(orqaga(), "QWidget «Bosing va gapiring»");

  EXPECT_EQ(tab(), ikkinchi);
  test::tugmalarBos({XK_End});
  test::tugmalarBos({XK_Menu});
  ASSERT_TRUE(test::popupniKut("Zarvo"));
  rasm("klaviatura-tarix-menyu.png");
  test::tugmalarBos({XK_Down});
  test::tugmalarBos({XK_Return});
  EXPECT_TRUE(test::waitFor([&] { return test::readClipboard("UTF8_STRING") == "yozuv " + std::to_string(n - 1); }, 10));

  // Deleting from the menu leaves the keyboard where it was: on the row that took the deleted one's
  // place, or on the last row. Ctrl+C copies it once the list has been filled again.
  const auto ochir = [](int qoldi) {
    test::tugmalarBos({XK_Menu});
    ASSERT_TRUE(test::popupniKut("Zarvo"));
    for (unsigned long k : {XK_Down, XK_Down, XK_Return}) test::tugmalarBos({k});
    ASSERT_TRUE(test::logdaKut("tarix: " + std::to_string(qoldi) + " qator")) << test::logMatni();
    test::tugmalarBos({XK_Control_L, XK_c});
  };
  ochir(n - 1);
  EXPECT_TRUE(test::waitFor([&] { return test::readClipboard("UTF8_STRING") == "yozuv " + std::to_string(n - 2); }, 10));
  test::tugmalarBos({XK_Home});
  test::tugmalarBos({XK_Down});
  ochir(n - 2);
  EXPECT_TRUE(test::waitFor([] { return test::readClipboard("UTF8_STRING") == "yozuv 2"; }, 10));
  test::tugmalarBos({XK_Down});
  test::tugmalarBos({XK_Control_L, XK_c});
  EXPECT_TRUE(test::waitFor([] { return test::readClipboard("UTF8_STRING") == "yozuv 3"; }, 10));
}

// What a screen reader hears on the way, through an AT-SPI listener: a history row by its text and
// time, a copy from the keyboard as that row's name saying so, each language box by its role rather
// than the language it shows, and the donation window as a dialog.
TEST_F(KlaviaturaE2E, AScreenReaderHearsTheRowsTheLanguageBoxesAndTheDonationDialog) {
  tarixYoz(2);
  const auto papka = Yollar::tarjimaModeli();
  std::filesystem::create_directories(papka);
  for (const char* fayl : TarjimaModel::kerakliFayllar) ASSERT_TRUE(writeFileAtomically(papka / fayl, "{}"));
  test::PrivateKeyring bus(false);
  test::AtspiListener atspi(bus.address());
  ishgaTushir();
  ASSERT_TRUE(test::logdaKut("tarix: 2 qator")) << test::logMatni();
  ASSERT_TRUE(tabBilan("TarixRoyxati").back().starts_with("zarvo::TarixRoyxati «yozuv 0, ")) << oxirgiFokus();
  EXPECT_TRUE(atspi.waitFor({"object:state-changed:focused 1 | list item «yozuv 0, ", "» | frame «Zarvo»"}))
      << atspi.text();
  test::tugmalarBos({XK_Return});
  EXPECT_TRUE(atspi.waitFor({"object:property-change:accessible-name 0 | list item «yozuv 0, ", ", nusxa olindi» | "}))
      << atspi.text();

  test::tugmalarBos({XK_Control_L, XK_3});
  ASSERT_TRUE(fokusKut("QComboBox «Oʻzbek»")) << oxirgiFokus();
  // On Linux a combo box's own name is the value it shows: it is heard by its label.
  EXPECT_TRUE(atspi.waitFor({"object:state-changed:focused 1 | combo box «Oʻzbek» labelled «Qaysi tildan» | "}))
      << atspi.text();
  EXPECT_EQ(tab(), "QPushButton «Tillarni almashtirish»");
  EXPECT_EQ(tab(), "QComboBox «Ruscha»");
  EXPECT_TRUE(atspi.waitFor({"object:state-changed:focused 1 | combo box «Ruscha» labelled «Qaysi tilga» | "}))
      << atspi.text();

  test::tugmalarBos({XK_Control_L, XK_comma});
  ASSERT_TRUE(test::oynaniKut("Sozlamalar"));
  const auto varaq = test::tinchOyna("Sozlamalar");
  ASSERT_TRUE(varaq);
  // "♥  Donat qilish" sits 24 from the left in the 74-high bottom bar.
  ASSERT_TRUE(test::oynadaBos("Sozlamalar", 24 + 40, varaq->boyi - 37));
  ASSERT_TRUE(test::oynaniKut("Donat qilish"));
  EXPECT_TRUE(atspi.waitFor({"object:state-changed:focused 1 | ", " | dialog «Donat qilish»"})) << atspi.text();
}

// In the translation section Tab leaves both panes: typed text, then Tab, reaches the translate
// button, which Return presses.
TEST_F(KlaviaturaE2E, TranslationSectionWalk) {
  const auto papka = Yollar::tarjimaModeli();
  std::filesystem::create_directories(papka);
  for (const char* fayl : TarjimaModel::kerakliFayllar) ASSERT_TRUE(writeFileAtomically(papka / fayl, "{}"));
  ishgaTushir();
  test::tugmalarBos({XK_Control_L, XK_3});
  ASSERT_TRUE(fokusKut("QComboBox «Oʻzbek»")) << oxirgiFokus();
  ASSERT_EQ(tabBilan("Sozlamalar").back(), "QToolButton «Sozlamalar»");
  const std::vector<std::string> yol{tab(), tab(), tab(), tab()};
  EXPECT_EQ(yol, (std::vector<std::string>{"QComboBox «Oʻzbek»", "QPushButton «Tillarni almashtirish»",
                                           "QComboBox «Ruscha»", "QTextEdit «Tarjima qilinadigan matn»"}));
  for (unsigned long k : {XK_s, XK_a, XK_l, XK_o, XK_m}) test::tugmalarBos({k});
  rasm("klaviatura-tarjima-manba.png");
  // The result pane; "Nusxa olish" has nothing to copy yet and is passed over.
  EXPECT_EQ(tab(), "QTextEdit «Tarjima natijasi»");
  EXPECT_EQ(tab(), "QPushButton «Matnni tarjima qilish»");
  rasm("klaviatura-tarjima-tugma.png");
  test::tugmalarBos({XK_Return});
  ASSERT_TRUE(test::logdaKut("tarjima: model yuklanmadi")) << test::logMatni();
  EXPECT_EQ(orqaga(), "QTextEdit «Tarjima natijasi»");
  EXPECT_EQ(orqaga(), "QTextEdit «Tarjima qilinadigan matn»");
}

// The studio: the file button (its dialog closes on Escape), a document row that Return opens; on
// the document's page Tab types into the text and Ctrl+Tab, Ctrl+Shift+Tab leave it.
TEST_F(KlaviaturaE2E, StudioSectionWalk) {
  const auto hujjat = ombor_.saqla("/tmp/suhbat.mp3", 95, {{0, 5, "assalomu alaykum"}}, Apostrof::standart);
  ASSERT_TRUE(hujjat.ok());
  const std::string id = hujjat->id;
  ishgaTushir();
  test::tugmalarBos({XK_Control_L, XK_2});
  ASSERT_TRUE(fokusKut("QPushButton «Fayl tanlash»")) << oxirgiFokus();
  // The list is read off the main thread; Tab passes over it while it is empty.
  ASSERT_TRUE(test::logdaKut("studiya roʻyxati: 1 qator")) << test::logMatni();
  ASSERT_EQ(tabBilan("Sozlamalar").back(), "QToolButton «Sozlamalar»");
  EXPECT_EQ(tab(), "QPushButton «Fayl tanlash»");
  rasm("klaviatura-fayl-tanlash.png");
  // The file dialog takes the keyboard; Escape closes it and gives the keyboard back.
  const std::size_t oynalar = test::oynaNomlari().size();
  EXPECT_FALSE(bos({XK_Return}).empty());
  ASSERT_TRUE(test::waitFor([&] { return test::oynaNomlari().size() > oynalar; }, 10));
  EXPECT_EQ(bos({XK_Escape}), "QPushButton «Fayl tanlash»");
  ASSERT_TRUE(test::waitFor([&] { return test::oynaNomlari().size() == oynalar; }, 10));

  EXPECT_EQ(tab(), "zarvo::HujjatRoyxati «suhbat.mp3»");
  rasm("klaviatura-hujjat-qatori.png");
  // Return opens the document with the keyboard in its text: no stop on the way.
  ASSERT_EQ(bos({XK_Return}), "QTextEdit «Tayyor matn»");
  // Tab types into the document and the focus stays: the next move is Ctrl+Tab's.
  const std::size_t oldin = fokuslar().size();
  test::tugmalarBos({XK_Tab});
  ASSERT_TRUE(test::waitFor(
      [&] { return ombor_.matnOqi(id, MatnTuri::chiroyli).find('\t') != std::string::npos; }, 10));
  EXPECT_EQ(bos({XK_Control_L, XK_Tab}), "QPushButton «Nusxa olish»");
  EXPECT_EQ(fokuslar().size(), oldin + 1);
  rasm("klaviatura-nusxa-olish.png");
  EXPECT_EQ(orqaga(), "QTextEdit «Tayyor matn»");
  // Back to the list by the link before the text.
  EXPECT_EQ(bos({XK_Control_L, XK_Shift_L, XK_Tab}), "zarvo::BosiladiganYozuv «Audio roʻyxatiga qaytish»");
  rasm("klaviatura-orqaga.png");
  // Back on the list, the keyboard is on the document's row.
  EXPECT_EQ(bos({XK_space}), "zarvo::HujjatRoyxati «suhbat.mp3»");
  EXPECT_EQ(orqaga(), "QPushButton «Fayl tanlash»");

  // "Tarjima qilish" hands the text to the translation section with the keyboard in the target pane.
  ASSERT_EQ(tab(), "zarvo::HujjatRoyxati «suhbat.mp3»");
  ASSERT_EQ(bos({XK_Return}), "QTextEdit «Tayyor matn»");
  ASSERT_EQ(bos({XK_Control_L, XK_Tab}), "QPushButton «Nusxa olish»");
  ASSERT_EQ(tabBilan("Tarjima qilish").back(), "QPushButton «Tarjima qilish»");
  test::tugmalarBos({XK_Return});
  ASSERT_TRUE(test::popupniKut("Zarvo"));
  test::tugmalarBos({XK_Down});
  test::tugmalarBos({XK_Return});
  EXPECT_TRUE(fokusKut("QTextEdit «Tarjima natijasi»")) << oxirgiFokus();
  rasm("klaviatura-tarjimaga-uzatildi.png");
}

// Shift+F10 opens the context menu of the control that has the keyboard, as the Menu key does: the
// studio text's own menu and the translation pane's; Escape closes it, leaving the keyboard there.
TEST_F(KlaviaturaE2E, ShiftF10OpensTheContextMenu) {
  const auto papka = Yollar::tarjimaModeli();
  std::filesystem::create_directories(papka);
  for (const char* fayl : TarjimaModel::kerakliFayllar) ASSERT_TRUE(writeFileAtomically(papka / fayl, "{}"));
  ASSERT_TRUE(ombor_.saqla("/tmp/suhbat.mp3", 95, {{0, 5, "assalomu alaykum"}}, Apostrof::standart).ok());
  ishgaTushir();
  const auto menyuOchiqmi = [] { return test::popupniKut("Zarvo", 0); };
  const auto menyuniOchVaYop = [&] {
    const std::string fokus = oxirgiFokus();
    test::tugmalarBos({XK_Shift_L, XK_F10});
    ASSERT_TRUE(test::popupniKut("Zarvo")) << fokus;
    test::tugmalarBos({XK_Escape});
    EXPECT_TRUE(test::waitFor([&] { return !menyuOchiqmi(); }, 10)) << fokus;
    EXPECT_EQ(oxirgiFokus(), fokus);
  };

  test::tugmalarBos({XK_Control_L, XK_2});
  ASSERT_TRUE(fokusKut("QPushButton «Fayl tanlash»")) << oxirgiFokus();
  ASSERT_TRUE(test::logdaKut("studiya roʻyxati: 1 qator")) << test::logMatni();
  ASSERT_EQ(tabBilan("suhbat.mp3").back(), "zarvo::HujjatRoyxati «suhbat.mp3»");
  ASSERT_TRUE(bos({XK_Return}).starts_with("QTextEdit «"));
  menyuniOchVaYop();

  test::tugmalarBos({XK_Control_L, XK_3});
  ASSERT_TRUE(fokusKut("QComboBox «Oʻzbek»")) << oxirgiFokus();
  ASSERT_EQ(tabBilan("Tarjima qilinadigan matn").back(), "QTextEdit «Tarjima qilinadigan matn»");
  menyuniOchVaYop();
}

// Alt and a menu's letter open that menu, and an item's letter chooses it; F10 opens the first
// menu, where "h" is "Zarvo haqida", whose window Escape closes, giving the keyboard back.
TEST_F(KlaviaturaE2E, MenuBarFromTheKeyboard) {
  const auto papka = Yollar::tarjimaModeli();
  std::filesystem::create_directories(papka);
  for (const char* fayl : TarjimaModel::kerakliFayllar) ASSERT_TRUE(writeFileAtomically(papka / fayl, "{}"));
  ishgaTushir();
  // "Koʻrinish", then "Tarjima": the keyboard goes to the section's first control.
  test::tugmalarBos({XK_Alt_L, XK_k});
  ASSERT_TRUE(test::popupniKut("Zarvo"));
  test::tugmalarBos({XK_t});
  ASSERT_TRUE(fokusKut("QComboBox «Oʻzbek»")) << oxirgiFokus();
  EXPECT_EQ(tab(), "QPushButton «Tillarni almashtirish»");

  test::tugmalarBos({XK_F10});
  ASSERT_TRUE(test::popupniKut("Zarvo"));
  rasm("klaviatura-menyu.png");
  test::tugmalarBos({XK_h});
  ASSERT_TRUE(test::oynaniKut("Zarvo haqida"));
  EXPECT_TRUE(test::tinchRasm("Zarvo haqida", "klaviatura-zarvo-haqida.png"));
  test::tugmalarBos({XK_Escape});
  ASSERT_TRUE(test::oynaniKut("Zarvo haqida", false));
  EXPECT_TRUE(fokusKut("QPushButton «Tillarni almashtirish»")) << oxirgiFokus();
  EXPECT_EQ(tab(), "QComboBox «Ruscha»");
}

// The update check from the settings by the keyboard: its window (this build has no update
// address, so it says so) is a dialog with the keyboard on "Yopish", and Escape closes it, giving
// the keyboard back to the sheet.
TEST_F(KlaviaturaE2E, TheUpdateWindowClosesByEscape) {
  ishgaTushir();
  ASSERT_EQ(tabBilan("Sozlamalar").back(), "QToolButton «Sozlamalar»");
  ASSERT_EQ(bos({XK_Return}), "QPushButton «Oʻzgartirish»");
  ASSERT_TRUE(test::oynaniKut("Sozlamalar"));
  ASSERT_EQ(tabBilan("Hozir tekshirish").back(), "QPushButton «Hozir tekshirish»");
  test::tugmalarBos({XK_Return});
  ASSERT_TRUE(test::oynaniKut("Zarvo — yangilanish")) << test::logMatni();
  EXPECT_TRUE(fokusKut("QPushButton «Yopish»")) << oxirgiFokus();
  EXPECT_TRUE(test::tinchRasm("Zarvo — yangilanish", "klaviatura-yangilanish.png"));
  test::tugmalarBos({XK_Escape});
  ASSERT_TRUE(test::oynaniKut("Zarvo — yangilanish", false));
  EXPECT_TRUE(fokusKut("QPushButton «Hozir tekshirish»")) << oxirgiFokus();
  EXPECT_TRUE(test::oynaniKut("Sozlamalar"));
}

// The translation model's download sheet from the section's banner: its main button has the
// keyboard; Escape and the window manager's close leave it.
TEST_F(KlaviaturaE2E, ModelDownloadSheetFromTheKeyboard) {
  ishgaTushir();
  test::tugmalarBos({XK_Control_L, XK_3});
  ASSERT_TRUE(fokusKut("QPushButton «Yuklab olish»")) << oxirgiFokus();
  for (bool escape : {true, false}) {
    test::tugmalarBos({XK_Return});
    ASSERT_TRUE(test::oynaniKut("Tarjima modeli"));
    // "Bekor qilish" while it connects or waits for the network, "Yopish" where this build cannot
    // download, "Qayta urinish" once the test's refusing server has failed the attempt (which may
    // come before the connecting state's button is seen).
    ASSERT_TRUE(test::waitFor(
        [] {
          const std::string f = oxirgiFokus();
          return f == "QPushButton «Bekor qilish»" || f == "QPushButton «Yopish»" || f == "QPushButton «Qayta urinish»";
        },
        10))
        << oxirgiFokus();
    if (escape) {
      EXPECT_TRUE(test::tinchRasm("Tarjima modeli", "klaviatura-tarjima-modeli.png"));
    }
    if (escape) test::tugmalarBos({XK_Escape});
    else ASSERT_TRUE(test::oynaniYop("Tarjima modeli"));
    ASSERT_TRUE(test::oynaniKut("Tarjima modeli", false));
    EXPECT_TRUE(fokusKut("QPushButton «Yuklab olish»")) << oxirgiFokus();
  }
}

// The download host is reached through the environment's proxy, a port on 127.0.0.1 that refuses.
// A refusal is an answer, even while the presence check says offline: the sheet shows the refused
// server's words and the retry within one retry's pause (10 s), not a wait for the network.
TEST_F(KlaviaturaE2E, ARefusedServerFailsTheModelDownloadEvenOffline) {
  test::ScopedEnv tarmoqsiz("ZARVO_SINOV_TARMOQSIZ", "1");
  ASSERT_NO_FATAL_FAILURE(tarjimaModeliniSora());
  EXPECT_TRUE(test::logdaKut(
      "yuklash oynasi: «Serverga ulanib boʻlmadi. Internetni tekshirib, qayta urinib koʻring.»", 10))
      << test::logMatni();
  EXPECT_TRUE(test::tinchRasm("Tarjima modeli", "tarjima-modeli-ulanib-bolmadi.png"));
}

// Offline (the test application's presence seam says so) a proxy whose name does not resolve is
// waited for: the sheet says it waits for the network.
TEST_F(KlaviaturaE2E, OfflineTheModelDownloadWaitsForTheNetwork) {
  test::ScopedEnv tarmoqsiz("ZARVO_SINOV_TARMOQSIZ", "1");
  test::ScopedEnv proksi("https_proxy", test::unresolvableUrl());
  ASSERT_NO_FATAL_FAILURE(tarjimaModeliniSora());
  EXPECT_TRUE(test::logdaKut(
      "yuklash oynasi: «Internet kutilmoqda — ulanish tiklangach, yuklab olish oʻzi davom etadi.»", 10))
      << test::logMatni();
  EXPECT_TRUE(test::tinchRasm("Tarjima modeli", "tarjima-modeli-tarmoq-kutilmoqda.png"));
}

// With an AI provider on 127.0.0.1 and its key in a private keyring: an AI action chosen from the
// keyboard leaves the keyboard in the text the result streams into, and the connection check in
// the settings leaves it on the check's result.
TEST_F(KlaviaturaE2E, AiActionAndConnectionCheckKeepTheKeyboardOnTheResult) {
  test::PrivateKeyring kalitlar;
  ASSERT_TRUE(Kalitlar::saqla("custom", "sk-sinov"));
  test::HttpTestServer provayder([](const test::HttpTestRequest& r) {
    if (r.target.ends_with("/chat/completions"))
      return test::HttpTestResponse::events("data: {\"choices\":[{\"delta\":{\"content\":\"Assalomu alaykum.\"}}]}\n\n"
                                            "data: [DONE]\n\n");
    return test::HttpTestResponse::text(200, R"({"data":[{"id":"m"}]})", "application/json");
  });
  {
    Defaults s(Yollar::sozlamalar());
    s.setText(LLMSozlama::kProvayder, "custom");
    s.setText(LLMSozlama::kBaseURL, provayder.url("/v1"));
    s.setText(LLMSozlama::kModel, "m");
  }
  // The provider is on the loopback interface, not behind the environment's stand-in proxy.
  test::ScopedEnv proksisiz("no_proxy", "127.0.0.1");
  const auto hujjat = ombor_.saqla("/tmp/suhbat.mp3", 95, {{0, 5, "assalomu alaykum"}}, Apostrof::standart);
  ASSERT_TRUE(hujjat.ok());
  const std::string id = hujjat->id;
  ishgaTushir();

  test::tugmalarBos({XK_Control_L, XK_2});
  ASSERT_TRUE(fokusKut("QPushButton «Fayl tanlash»")) << oxirgiFokus();
  ASSERT_TRUE(test::logdaKut("studiya roʻyxati: 1 qator")) << test::logMatni();
  ASSERT_EQ(tabBilan("suhbat.mp3").back(), "zarvo::HujjatRoyxati «suhbat.mp3»");
  ASSERT_EQ(bos({XK_Return}), "QTextEdit «Tayyor matn»");
  ASSERT_EQ(bos({XK_Control_L, XK_Tab}), "QPushButton «Nusxa olish»");
  ASSERT_EQ(tabBilan("Matnni yaxshilash").back(), "QPushButton «Matnni yaxshilash»");
  test::tugmalarBos({XK_Return});
  ASSERT_TRUE(test::popupniKut("Zarvo"));
  test::tugmalarBos({XK_Down});
  test::tugmalarBos({XK_Return});
  ASSERT_TRUE(test::waitFor([&] { return std::filesystem::exists(*ombor_.natijaFayl(id, "tozalash")); }, 20)) << test::logMatni();
  EXPECT_TRUE(fokusKut("QTextEdit ««Tozalash» natijasi»")) << oxirgiFokus();
  rasm("klaviatura-ai-natija.png");

  // The settings sheet from the gear, the advanced block opened from its link, then Tab down to the
  // check: the insert mode, the two switches, the AI block.
  ASSERT_EQ(bos({XK_Control_L, XK_Tab}), "QPushButton «Nusxa olish»");
  ASSERT_EQ(tabBilan("Sozlamalar").back(), "QToolButton «Sozlamalar»");
  ASSERT_EQ(bos({XK_Return}), "QPushButton «Oʻzgartirish»");
  ASSERT_TRUE(test::oynaniKut("Sozlamalar"));
  ASSERT_TRUE(tabBilan("Qoʻshimcha sozlamalar").back().starts_with("zarvo::BosiladiganYozuv «Qoʻshimcha sozlamalar"));
  test::tugmalarBos({XK_Return});
  const std::vector<std::string> yol = tabBilan("Ulanishni tekshirish", 20);
  ASSERT_EQ(yol.back(), "QPushButton «Ulanishni tekshirish»");
  ASSERT_GE(yol.size(), 4u);
  EXPECT_TRUE(yol[0].starts_with("QComboBox «")) << yol[0];
  EXPECT_EQ(yol[3], "QComboBox «Boshqa (custom)»");
  test::tugmalarBos({XK_Return});
  EXPECT_TRUE(fokusKut("QLabel «Tekshirilmoqda…»")) << oxirgiFokus();
  ASSERT_TRUE(test::logdaKut("sozlamalar: ulanish tekshiruvi — ✓ Ulanish ishlayapti")) << test::logMatni();
  EXPECT_TRUE(test::tinchRasm("Sozlamalar", "klaviatura-ulanish-tekshirildi.png"));
  // Tab goes on from the result to the buttons below it.
  EXPECT_EQ(tab(), "QPushButton «Log faylini ochish…»");
}

}  // namespace
}  // namespace zarvo
