// The clipboard snapshot and restore against real X clipboard owners.
#include "app/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>

#include "app/qt_x11_app.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_test_clients.h"

namespace zarvo {
namespace {

using test::TestClipboardOwner;

const TestClipboardOwner::Targets kForeign{
    {"text/html", "<b>parol</b>"}, {"UTF8_STRING", "parol"}, {"application/x-zarvo-test", std::string("\0\1\2", 3)}};

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureQtX11App();
    clipboard = QGuiApplication::clipboard();
  }
  std::optional<std::string> read(const std::string& target) { return test::readClipboard(target, test::pumpQt); }
  bool offers(const std::string& target) {
    auto targets = test::clipboardTargets(test::pumpQt);
    return std::find(targets.begin(), targets.end(), target) != targets.end();
  }
  bool waitFor(const std::function<bool()>& done, double seconds = 5) {
    return test::waitFor(done, seconds, test::pumpQt);
  }

  QClipboard* clipboard = nullptr;
  // One connection for every snapshot of a test, as the application has.
  const std::unique_ptr<X11Display> x11 = X11Display::open();
};

TEST_F(ClipboardTest, ForeignFormatsComeBackAfterTheTemporaryText) {
  TestClipboardOwner owner(kForeign);
  Clipboard::Nusxa nusxa = Clipboard::nusxaOl(*clipboard, *x11);
  EXPECT_EQ(nusxa.tavsif(), "1 element, 3 tur");

  std::uint64_t belgi = Clipboard::vaqtinchaYoz("diktovka", *clipboard);
  EXPECT_TRUE(waitFor([&] { return !owner.owns(); }));
  EXPECT_EQ(read("UTF8_STRING"), "diktovka");
  // Marked so that clipboard managers leave it alone.
  EXPECT_EQ(read(Clipboard::kParolBelgisi), Clipboard::kParolBelgisiQiymati);

  ASSERT_TRUE(Clipboard::tikla(nusxa, *clipboard, belgi));
  for (const auto& [target, data] : kForeign) EXPECT_EQ(read(target), data) << target;
  EXPECT_FALSE(offers(Clipboard::kParolBelgisi));
}

TEST_F(ClipboardTest, AnEmptyClipboardIsLeftWithoutOwner) {
  ASSERT_FALSE(test::clipboardHasOwner());
  Clipboard::Nusxa nusxa = Clipboard::nusxaOl(*clipboard, *x11);
  EXPECT_TRUE(nusxa.boshmi());
  EXPECT_EQ(nusxa.tavsif(), "0 element, 0 tur");
  std::uint64_t belgi = Clipboard::vaqtinchaYoz("matn", *clipboard);
  EXPECT_TRUE(test::clipboardHasOwner());
  EXPECT_TRUE(Clipboard::tikla(nusxa, *clipboard, belgi));
  EXPECT_TRUE(waitFor([] { return !test::clipboardHasOwner(); }));
}

TEST_F(ClipboardTest, ACopyMadeMeanwhileIsNotOverwritten) {
  Clipboard::Nusxa nusxa = Clipboard::nusxaOl(*clipboard, *x11);
  std::uint64_t belgi = Clipboard::vaqtinchaYoz("matn", *clipboard);
  TestClipboardOwner user(TestClipboardOwner::Targets{{"UTF8_STRING", "yangi nusxa"}});
  ASSERT_TRUE(waitFor([&] { return !Clipboard::bizniki(*clipboard, belgi); }));
  EXPECT_FALSE(Clipboard::tikla(nusxa, *clipboard, belgi));
  EXPECT_TRUE(user.owns());
  EXPECT_EQ(read("UTF8_STRING"), "yangi nusxa");
}

TEST_F(ClipboardTest, OnlyTheLatestWriteMayRestore) {
  Clipboard::Nusxa nusxa = Clipboard::nusxaOl(*clipboard, *x11);
  std::uint64_t first = Clipboard::vaqtinchaYoz("bir", *clipboard);
  // A snapshot of our own temporary write keeps its marker too.
  Clipboard::Nusxa ofFirst = Clipboard::nusxaOl(*clipboard, *x11);
  std::uint64_t second = Clipboard::vaqtinchaYoz("ikki", *clipboard);
  EXPECT_FALSE(Clipboard::tikla(nusxa, *clipboard, first));
  ASSERT_TRUE(Clipboard::tikla(ofFirst, *clipboard, second));
  EXPECT_EQ(read("UTF8_STRING"), "bir");
  EXPECT_EQ(read(Clipboard::kParolBelgisi), Clipboard::kParolBelgisiQiymati);
}

// A compositor asks for the targets before it hands the text on; a paste target then fetches it.
TEST_F(ClipboardTest, KnowsWhenTheFormatsWereAskedForAndWhenTheTextWasFetched) {
  std::uint64_t belgi = Clipboard::vaqtinchaYoz("matn", *clipboard);
  EXPECT_FALSE(Clipboard::turlariSoraldimi(*clipboard, belgi));
  EXPECT_TRUE(offers("UTF8_STRING"));
  EXPECT_TRUE(Clipboard::turlariSoraldimi(*clipboard, belgi));
  read(Clipboard::kParolBelgisi);
  EXPECT_FALSE(Clipboard::olindimi(*clipboard, belgi));
  EXPECT_EQ(read("UTF8_STRING"), "matn");
  EXPECT_TRUE(Clipboard::olindimi(*clipboard, belgi));
}

// Owners that never answer, answer too late, or flood: each costs at most the budget (Qt alone
// would wait 5 s per request and keep whatever arrives), gives a snapshot that is not taken, and
// such a snapshot never replaces or clears what the owner holds.
TEST_F(ClipboardTest, AHostileOwnerCostsOnlyTheBudgetAndKeepsItsClipboard) {
  using H = TestClipboardOwner::Hostility;
  struct Holat {
    const char* nima;
    H hulq;
    bool jim = false;
  };
  const Holat holatlar[] = {
      {"answers nothing", {}, true},
      {"never sends the data", {.dataSilent = true}},
      {"target list after 1.5 s", {.targetsDelayMs = 1500}},
      {"INCR dripping 64 KiB every 0.6 s", {.incrChunk = 64 << 10, .incrTotal = 8 << 20, .incrAnnounced = 8 << 20,
                                            .incrDelayMs = 600}},
      {"INCR of 300 MiB", {.incrChunk = 1 << 20, .incrTotal = 300u << 20, .incrAnnounced = 300u << 20}},
      {"INCR of 300 MiB announced as 4 bytes", {.incrChunk = 1 << 20, .incrTotal = 300u << 20, .incrAnnounced = 4}},
      {"100,000 targets that name no atom", {.unknownAtoms = 100000}},
  };
  for (const Holat& h : holatlar) {
    SCOPED_TRACE(h.nima);
    TestClipboardOwner owner(kForeign, h.hulq);
    owner.setSilent(h.jim);
    auto start = std::chrono::steady_clock::now();
    Clipboard::Nusxa nusxa = Clipboard::nusxaOl(*clipboard, *x11, std::chrono::milliseconds(500), 4u << 20);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(nusxa.olindi);
    EXPECT_EQ(nusxa.tavsif(), "olinmadi");
    EXPECT_LT(seconds, 3.0);
    EXPECT_TRUE(owner.owns());
  }
  // Nothing to put back: even over our own write, a snapshot not taken changes nothing.
  ASSERT_TRUE(waitFor([] { return !test::clipboardHasOwner(); }));
  Clipboard::Nusxa olinmagan;
  olinmagan.olindi = false;
  std::uint64_t belgi = Clipboard::vaqtinchaYoz("matn", *clipboard);
  EXPECT_FALSE(Clipboard::tikla(olinmagan, *clipboard, belgi));
  EXPECT_TRUE(Clipboard::bizniki(*clipboard, belgi));
}

// An id in the target list that names no atom is no format: the rest is taken, and the X error
// it causes does not end the process.
TEST_F(ClipboardTest, TargetsThatNameNoAtomAreLeftOut) {
  TestClipboardOwner owner(kForeign, {.unknownAtoms = 2});
  Clipboard::Nusxa nusxa = Clipboard::nusxaOl(*clipboard, *x11);
  EXPECT_EQ(nusxa.tavsif(), "1 element, 3 tur");
}

TEST_F(ClipboardTest, ALargeCopyWithinTheCapComesBackWhole) {
  TestClipboardOwner owner({{"image/png", ""}}, {.incrChunk = 256 << 10, .incrTotal = 3 << 20, .incrAnnounced = 3 << 20});
  Clipboard::Nusxa nusxa = Clipboard::nusxaOl(*clipboard, *x11);
  ASSERT_TRUE(nusxa.olindi);
  ASSERT_EQ(nusxa.tavsif(), "1 element, 1 tur");
  EXPECT_EQ(nusxa.elementlar[0][0].first, "image/png");
  EXPECT_EQ(nusxa.elementlar[0][0].second, std::string(3 << 20, 'x'));
}

}  // namespace
}  // namespace zarvo
