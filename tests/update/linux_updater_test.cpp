// The updater end to end: a feed and signed archives served on 127.0.0.1, a temporary install layout.
#include "update/linux_updater.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tuple>

#include "core/atomic_file.h"
#include "imzo_yordamchi.h"
#include "support/ip_fon.h"
#include "support/http_test_server.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"
#include "support/tar_yasovchi.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using test::HttpTestResponse;
using test::TarAzo;

// Answers like the update window in a background cycle, and records what it was told.
struct Haydovchi final : UpdateUserDriver {
  // One word for each call in the order it came, so a test can compare a whole cycle. Byte counts
  // go to the fields below instead, since the number of data chunks may vary.
  std::vector<std::string> qadamlar;
  // With dismiss the update stays staged until the program quits; a test sets install to have it
  // applied at once.
  UpdateChoice tayyorJavobi = UpdateChoice::dismiss;
  std::optional<UpdateError> xato;
  // The received bytes add up over all cycles and are not reset, so they match the expected length
  // only while there has been a single full download.
  std::uint64_t kutilgan = 0, olingan = 0;
  std::function<void()> bekor;
  bool bekorQil = false;

  void showUserInitiatedCheck(std::function<void()> c) override { qadamlar.push_back("tekshiruv"); bekor = c; }
  void showUpdateFound(const UpdateItem& item, bool, std::function<void(UpdateChoice)> reply) override {
    qadamlar.push_back("topildi " + item.versiya);
    // An information-only item has nothing to download, so it is dismissed; any other is accepted
    // and the cycle goes on.
    reply(item.faqatMalumot ? UpdateChoice::dismiss : UpdateChoice::install);
  }
  void showUpdateNotFound(const UpdateError&, std::function<void()> ack) override {
    qadamlar.push_back("topilmadi");
    ack();
  }
  void showUpdaterError(const UpdateError& x, std::function<void()> ack) override {
    qadamlar.push_back("xato");
    xato = x;
    ack();
  }
  void showDownloadInitiated(std::function<void()> c) override {
    qadamlar.push_back("yuklash");
    // Cancels from inside the updater's own call, the earliest moment possible, so the updater
    // must cope with being called back before this method returns.
    if (bekorQil) c();
  }
  void showDownloadDidReceiveExpectedContentLength(std::uint64_t n) override { kutilgan = n; }
  void showDownloadDidReceiveDataOfLength(std::uint64_t n) override { olingan += n; }
  void showExtractionStarted() override { qadamlar.push_back("ochish"); }
  void showExtractionProgress(double) override {}
  void showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply) override {
    qadamlar.push_back("tayyor");
    reply(tayyorJavobi);
  }
  void showInstallingUpdate() override { qadamlar.push_back("ornatilmoqda"); }
  void dismissUpdateInstallation() override { qadamlar.push_back("yopildi"); }
  void malumotKorsat(const std::string&, const std::string&) override {}
  void oldingaChiqar() override {}
};

struct Delegat final : UpdaterDelegate {
  int tsikllar = 0;
  std::optional<UpdateError> oxirgi;
  // Counts feeds that were loaded successfully, which lets a test tell a failed feed from one that
  // merely offers nothing new.
  int feedlar = 0;
  std::function<void()> hozirOrnat;
  // While this is unset the updater uses the address from its settings; a test fills it to send
  // one cycle elsewhere.
  std::optional<std::string> feed;
  std::optional<std::string> feedURLString() override { return feed; }
  void didFinishLoadingFeed() override { ++feedlar; }
  void didFinishUpdateCycle(const std::optional<UpdateError>& x) override {
    ++tsikllar;
    oxirgi = x;
  }
  bool willInstallUpdateOnQuit(const UpdateItem&, std::function<void()> f) override {
    // Keeps the "install now" action so a test can run it after the cycle has ended. The action
    // works on the updater that gave it, so that updater must still exist then.
    hozirOrnat = std::move(f);
    return true;
  }
};

class LinuxUpdaterTest : public ::testing::Test {
 protected:
  test::IpFon workers;
  test::TempDir dir;
  test::TestMainLoop loop;
  test::KalitJufti kalit;
  // The paths build on each other in declaration order: the temporary folder, the layout root in
  // it, then the layout object.
  fs::path ildiz = dir.path() / "lib" / "zarvo";
  OrnatishJoylashuvi joylashuv{ildiz, dir.path() / "bin" / "zarvo"};
  std::string arxiv;
  std::string feed;
  // The handler reads arxiv and feed at the time of each request, so a test can replace them
  // between cycles. The server is declared after both strings and so is destroyed before them.
  test::HttpTestServer server{[this](const test::HttpTestRequest& r) {
    if (r.target == "/feed.xml") return HttpTestResponse::text(200, feed, "application/rss+xml");
    // Honours a Range header, which the test of a resumed download depends on.
    if (r.target == "/zarvo-1.3.0.tar.gz") return HttpTestResponse::ranged(r, arxiv);
    return HttpTestResponse::text(404, "");
  }};
  Haydovchi haydovchi;
  Delegat delegat;
  std::vector<fs::path> qaytaOchilgan;
  int chiqdi = 0;
  // Work the updater wants done at quit is only collected here. The tests call ilovaYopilmoqda
  // themselves to play the part of a closing program.
  std::vector<std::function<void()>> chiqishda;

  // Each test starts with 1.2.0 installed and current, and 1.3.0 on offer. The program file holds
  // just its version as text, so reading it tells which version is in place.
  void SetUp() override {
    fs::create_directories(ildiz / "1.2.0" / "bin");
    ASSERT_TRUE(writeFileAtomically(ildiz / "1.2.0" / "bin" / "zarvo", "1.2.0", 0755));
    ASSERT_TRUE(joylashuv.almashtir("1.2.0"));
    arxivBer(test::tarGz(test::ornatmaAzolari("1.3.0")));
  }

  // Serves the bytes as version 1.3.0, whatever is inside them, and signs them with the fixture's
  // key or with the one given. The archive is stored first because the feed's length and signature
  // are worked out from the stored bytes. The parameter is taken by value, so arxiv itself can be
  // passed to rebuild the feed alone.
  void arxivBer(std::string baytlar, const test::KalitJufti* imzolovchi = nullptr) {
    arxiv = std::move(baytlar);
    feed = "<rss version=\"2.0\"><channel><item><title>Zarvo 1.3.0</title><description>Tezroq</description>"
           "<zarvo:versiya>1.3.0</zarvo:versiya><enclosure url=\"" + server.url("/zarvo-1.3.0.tar.gz") +
           "\" length=\"" + std::to_string(arxiv.size()) + "\" zarvo:imzo=\"" +
           test::base64((imzolovchi ? *imzolovchi : kalit).imzola(arxiv)) + "\"/></item></channel></rss>";
  }

  // A complete working setup. Tests that need a broken one change a single field of the returned
  // copy, so that field alone decides the outcome.
  LinuxUpdater::Qismlari sozlama() {
    LinuxUpdater::Qismlari s;
    s.feedManzili = server.url("/feed.xml");
    s.ochiqKalit = kalit.ochiq;
    s.joriyVersiya = "1.2.0";
    s.arxitektura = "x86_64";
    s.joylashuv = joylashuv;
    s.serverlar = {server.url(), server.url()};
    // Quitting is only counted, since really leaving would end the test program.
    s.chiqish = [this] { ++chiqdi; };
    s.chiqishdaBajar = [this](std::function<void()> ish) { chiqishda.push_back(std::move(ish)); };
    // Reports success without starting anything and records the path that would have been run.
    s.qaytaOch = [this](const fs::path& p, const std::vector<std::string>&) -> Result<void, QaytaOchishXatosi> {
      qaytaOchilgan.push_back(p);
      return {};
    };
    s.fon = workers.fon();
    s.soat = &Clock::system();
    s.tarmoqBormi = [] { return true; };
    return s;
  }

  std::unique_ptr<LinuxUpdater> yarat() {
    auto u = std::make_unique<LinuxUpdater>(sozlama(), haydovchi, delegat);
    const auto boshlandi = u->start();
    // The message is put together only if the expectation fails, so the error is not read from a
    // successful result.
    EXPECT_TRUE(boshlandi.ok()) << boshlandi.error().text;
    return u;
  }

  // Runs one whole cycle and returns when the delegate has heard of its end. The counter is
  // compared with its value from before the start because the delegate is shared by all cycles of
  // a test. The updater must report itself busy as soon as the call returns and free again
  // afterwards, with the driver's dismissal as the last step.
  void tsiklniKut(LinuxUpdater& u, bool foydalanuvchi = false) {
    int oldin = delegat.tsikllar;
    if (foydalanuvchi) u.checkForUpdates();
    else u.checkForUpdatesInBackground();
    EXPECT_FALSE(u.canCheckForUpdates());
    EXPECT_TRUE(u.sessionInProgress());
    ASSERT_TRUE(loop.runUntil([&] { return delegat.tsikllar > oldin; }, 30));
    EXPECT_TRUE(u.canCheckForUpdates());
    EXPECT_FALSE(u.sessionInProgress());
    EXPECT_EQ(haydovchi.qadamlar.back(), "yopildi");
  }

  // No version but 1.2.0 is installed and nothing else lies in the layout.
  void hechNarsaOrnatilmagan() {
    EXPECT_EQ(joylashuv.joriy(), "1.2.0");
    for (const auto& e : fs::directory_iterator(ildiz)) {
      std::string nom = e.path().filename().string();
      // The download folder may remain, but a staged version or a half-unpacked folder would fail
      // here.
      EXPECT_TRUE(nom == "1.2.0" || nom == "current" || nom == ".yuklash") << nom;
    }
    // This is where the climbing archive member would land: from a folder directly under
    // lib/zarvo, "../../../x" goes up through zarvo and lib to x in the temporary folder.
    EXPECT_FALSE(fs::exists(dir.path() / "x"));
  }
};

TEST_F(LinuxUpdaterTest, VerifiedArchiveIsStagedAndInstalledAtQuit) {
  auto u = yarat();
  tsiklniKut(*u);
  EXPECT_FALSE(delegat.oxirgi);
  EXPECT_EQ(delegat.feedlar, 1);
  // The background answers are install for the offer and dismiss when ready, so there is no
  // "ornatilmoqda" step: the version is only staged.
  EXPECT_EQ(haydovchi.qadamlar,
            (std::vector<std::string>{"topildi 1.3.0", "yuklash", "ochish", "tayyor", "yopildi"}));
  EXPECT_EQ(haydovchi.kutilgan, arxiv.size());
  EXPECT_EQ(haydovchi.olingan, arxiv.size());
  // The new version lies beside the old one while the current link still names 1.2.0, so the
  // running program's files are untouched.
  EXPECT_EQ(readWholeFile(ildiz / "1.3.0" / "bin" / "zarvo"), "1.3.0");
  EXPECT_EQ(joylashuv.joriy(), "1.2.0");
  ASSERT_TRUE(delegat.hozirOrnat);

  // A second check finds the staged version and does not download it again.
  std::size_t sorovlar = server.requests().size();
  tsiklniKut(*u);
  EXPECT_EQ(server.requests().size(), sorovlar + 1);  // the feed only

  // At quit only the link is moved. The program is already closing, so it is neither started again
  // nor asked to quit.
  u->ilovaYopilmoqda();
  EXPECT_EQ(joylashuv.joriy(), "1.3.0");
  EXPECT_EQ(readWholeFile(joylashuv.ishgaTushiruvchi()), "1.3.0");
  EXPECT_TRUE(qaytaOchilgan.empty());
  EXPECT_EQ(chiqdi, 0);
}

TEST_F(LinuxUpdaterTest, LeftoversOfEveryVersionAreSweptAndThisVersionsPartIsResumed) {
  // Leavings of an older version, which no later cycle would need, must disappear along with those
  // of the version being installed.
  fs::create_directories(ildiz / ".1.1.0.qisman" / "bin");
  test::deepFolders(ildiz / ".1.3.0.qisman", 300);
  fs::create_directories(ildiz / ".yuklash");
  ASSERT_TRUE(writeFileAtomically(ildiz / ".yuklash" / "zarvo-1.1.0.tar.gz.part", "eski"));
  // The first 100 bytes are genuine, so the download can go on from byte 100 and the joined file
  // still matches its signature. Wrong bytes here would make the signature check fail.
  ASSERT_TRUE(writeFileAtomically(joylashuv.partFile("1.3.0"), arxiv.substr(0, 100)));
  auto u = yarat();
  tsiklniKut(*u);
  EXPECT_FALSE(delegat.oxirgi);
  // The archive is the last thing requested in a cycle, after the feed, so the newest request is
  // the one to look at.
  EXPECT_EQ(server.requests().back().header("Range"), "bytes=100-");
  for (const auto& e : fs::directory_iterator(ildiz)) {
    const std::string nom = e.path().filename().string();
    EXPECT_TRUE(nom == "1.2.0" || nom == "1.3.0" || nom == "current" || nom == ".yuklash") << nom;
  }
  EXPECT_TRUE(fs::is_empty(ildiz / ".yuklash"));
}

TEST_F(LinuxUpdaterTest, InstallNowSwapsRelaunchesAndQuits) {
  auto u = yarat();
  tsiklniKut(*u);
  ASSERT_TRUE(delegat.hozirOrnat);
  // The cycle is already over here, so the action has to work from the staged version alone.
  delegat.hozirOrnat();
  EXPECT_EQ(joylashuv.joriy(), "1.3.0");
  // The relaunch gets the path from the layout and not one inside a version folder picked by the
  // test.
  EXPECT_EQ(qaytaOchilgan, std::vector<fs::path>{joylashuv.dastur()});
  EXPECT_EQ(chiqdi, 1);

  // The same from the window's "install" answer.
  haydovchi.tayyorJavobi = UpdateChoice::install;
  auto ikkinchi = yarat();
  // Puts the layout back to how it was before the update. The link is moved first, so it does not
  // point at a folder that is about to be removed, and the version has to be staged anew.
  ASSERT_TRUE(joylashuv.almashtir("1.2.0"));
  fs::remove_all(ildiz / "1.3.0");
  tsiklniKut(*ikkinchi, true);
  EXPECT_EQ(joylashuv.joriy(), "1.3.0");
  // The counter still holds the quit from the first half, so one more makes two.
  EXPECT_EQ(chiqdi, 2);
}

TEST_F(LinuxUpdaterTest, InstallNowFailingAfterTheCycleEndedEndsItsOwnCycleAndKeepsTheUpdateStaged) {
  auto u = yarat();
  tsiklniKut(*u);
  ASSERT_TRUE(delegat.hozirOrnat);
  // A folder where the current link lies makes the link's atomic rename fail.
  fs::remove(ildiz / "current");
  fs::create_directories(ildiz / "current" / "x");
  // The steps of the finished cycle are cleared so that the list below shows just what the failed
  // installation reports.
  haydovchi.qadamlar.clear();
  int tsikllar = delegat.tsikllar;
  delegat.hozirOrnat();
  // The failure is reported as a small cycle of its own, closing included; otherwise the window
  // would be left open and the updater busy.
  EXPECT_EQ(haydovchi.qadamlar, (std::vector<std::string>{"ornatilmoqda", "xato", "yopildi"}));
  EXPECT_EQ(delegat.tsikllar, tsikllar + 1);
  ASSERT_TRUE(delegat.oxirgi);
  EXPECT_EQ(delegat.oxirgi->kod, UpdateErrors::ornatishXatosi);
  EXPECT_TRUE(u->canCheckForUpdates());
  EXPECT_FALSE(u->sessionInProgress());
  EXPECT_TRUE(qaytaOchilgan.empty());
  EXPECT_EQ(chiqdi, 0);

  // With the link restored, quitting installs the same staged version without another download,
  // which shows that the failure did not discard it.
  fs::remove_all(ildiz / "current");
  fs::create_directory_symlink("1.2.0", ildiz / "current");
  u->ilovaYopilmoqda();
  EXPECT_EQ(joylashuv.joriy(), "1.3.0");
}

TEST_F(LinuxUpdaterTest, WrongSignatureOrHostileArchiveInstallsNothing) {
  // begonaKalit picks who signs the archive and kod is the error the cycle must end with. Both
  // archive and signature are served through the normal feed, so each case takes the full path of
  // a real update.
  struct Holat {
    const char* nima;
    std::string arxiv;
    bool begonaKalit;
    int kod;
  };
  // Only the first archive is signed by another key and it fails with the signature error. The
  // rest carry a valid signature and are refused while unpacking, so a good signature alone is not
  // enough to get a version staged.
  const Holat holatlar[] = {
      {"another key", test::tarGz({{.nom = "bin/zarvo", .malumot = "!", .rejim = 0755}}), true,
       UpdateErrors::imzoXatosi},
      {"climbing member",
       test::tarGz({{.nom = "bin/zarvo", .malumot = "!", .rejim = 0755}, {.nom = "../../../x", .malumot = "!"}}), false,
       UpdateErrors::ochishXatosi},
      {"no program", test::tarGz({{.nom = "README", .malumot = "!"}}), false, UpdateErrors::ochishXatosi},
      // Whoever controls the feed but not the key serves an older signed build as 1.3.0.
      {"older signed build under a newer label", test::tarGz(test::ornatmaAzolari("1.1.0")), false,
       UpdateErrors::ochishXatosi},
  };
  test::KalitJufti begona;
  for (const Holat& h : holatlar) {
    SCOPED_TRACE(h.nima);
    haydovchi.qadamlar.clear();
    // The delegate outlives each round, so an action left from an earlier one would hide that this
    // round offered none.
    delegat.hozirOrnat = nullptr;
    arxivBer(h.arxiv, h.begonaKalit ? &begona : nullptr);
    auto u = yarat();
    tsiklniKut(*u);
    ASSERT_TRUE(delegat.oxirgi);
    EXPECT_EQ(delegat.oxirgi->kod, h.kod);
    EXPECT_EQ(delegat.oxirgi->domen, UpdateErrors::domen);
    EXPECT_FALSE(delegat.hozirOrnat);
    // Quitting after a refused archive must change nothing, since there is no staged version to
    // switch to.
    u->ilovaYopilmoqda();
    hechNarsaOrnatilmagan();
  }
}

TEST_F(LinuxUpdaterTest, NothingNewFeedFailureAndCancelEndTheCycle) {
  auto u = yarat();
  // The feed loads properly but offers the version already running, so the cycle ends with
  // "nothing found" and the feed is still counted as loaded.
  feed = "<rss><channel><item><zarvo:versiya>1.2.0</zarvo:versiya><zarvo:faqatMalumot/></item></channel></rss>";
  tsiklniKut(*u);
  ASSERT_TRUE(delegat.oxirgi);
  EXPECT_EQ(delegat.oxirgi->kod, UpdateErrors::topilmadi);
  EXPECT_EQ(delegat.feedlar, 1);

  // The server answers 404 for this path, so the cycle ends with a feed error and the count of
  // loaded feeds stays at 1.
  delegat.feed = server.url("/yoq.xml");
  tsiklniKut(*u);
  EXPECT_EQ(delegat.oxirgi->kod, UpdateErrors::feedXatosi);
  EXPECT_EQ(delegat.feedlar, 1);
  delegat.feed.reset();

  haydovchi.bekorQil = true;
  // Builds the 1.3.0 feed again, which the hand-written one above replaced; the archive stays the
  // same.
  arxivBer(arxiv);
  tsiklniKut(*u);
  EXPECT_EQ(delegat.oxirgi->kod, UpdateErrors::ornatishBekor);
  loop.runFor(0.3);  // a download wrongly left running would stage the version meanwhile
  hechNarsaOrnatilmagan();
  // Cancelling also removes the partial file, so a later cycle does not resume a download that was
  // given up.
  EXPECT_FALSE(fs::exists(ildiz / ".yuklash" / "zarvo-1.3.0.tar.gz.part"));
}

// A copy that cannot update itself does not start, and says which of the two reasons holds.
TEST_F(LinuxUpdaterTest, ACopyThatCannotUpdateItselfDoesNotStartAndSaysWhy) {
  using E = Updater::StartError;
  // Each entry spoils one field of a working setup and names the reason expected. The missing
  // layout means the copy is not an installed one; an empty feed address or a public key of the
  // wrong length means its settings are bad.
  const std::vector<std::tuple<const char*, std::function<void(LinuxUpdater::Qismlari&)>, E>> hollar = {
      {"outside the layout", [](LinuxUpdater::Qismlari& s) { s.joylashuv.reset(); }, E::notInstalled},
      {"no feed", [](LinuxUpdater::Qismlari& s) { s.feedManzili.clear(); }, E::misconfigured},
      {"a key one byte short", [](LinuxUpdater::Qismlari& s) { s.ochiqKalit.pop_back(); }, E::misconfigured},
  };
  for (const auto& [nom, buz, tur] : hollar) {
    LinuxUpdater::Qismlari s = sozlama();
    buz(s);
    LinuxUpdater u(std::move(s), haydovchi, delegat);
    // These faults come back as a result of start and not as an exception, so the caller can show
    // the text to the user.
    const auto boshlandi = u.start();
    ASSERT_FALSE(boshlandi.ok()) << nom;
    EXPECT_EQ(boshlandi.error().kind, tur) << nom;
    EXPECT_FALSE(boshlandi.error().text.empty()) << nom;
  }
}

TEST_F(LinuxUpdaterTest, EmptySeamsAreRefused) {
  // The untouched setup has to report no gaps, or the single names expected below would prove
  // nothing.
  EXPECT_TRUE(sozlama().bosJoylar().empty());
  // The first string is both the label of the case and the exact name bosJoylar must return for
  // the emptied field.
  const std::vector<std::pair<const char*, std::function<void(LinuxUpdater::Qismlari&)>>> hollar = {
      {"arxitektura", [](LinuxUpdater::Qismlari& s) { s.arxitektura.clear(); }},
      {"chiqish", [](LinuxUpdater::Qismlari& s) { s.chiqish = nullptr; }},
      {"chiqishdaBajar", [](LinuxUpdater::Qismlari& s) { s.chiqishdaBajar = nullptr; }},
      {"qaytaOch", [](LinuxUpdater::Qismlari& s) { s.qaytaOch = nullptr; }},
      {"fon", [](LinuxUpdater::Qismlari& s) { s.fon = nullptr; }},
      {"soat", [](LinuxUpdater::Qismlari& s) { s.soat = nullptr; }},
      {"tarmoqBormi", [](LinuxUpdater::Qismlari& s) { s.tarmoqBormi = nullptr; }},
  };
  for (const auto& [nom, bosat] : hollar) {
    LinuxUpdater::Qismlari s = sozlama();
    bosat(s);
    // The gaps are read before the setup is moved into the constructor, which refuses it by
    // throwing. This differs from a bad feed or key, which lets the updater be built and shows
    // only at start.
    EXPECT_EQ(s.bosJoylar(), std::vector<std::string>{nom});
    EXPECT_THROW(LinuxUpdater(std::move(s), haydovchi, delegat), std::invalid_argument) << nom;
  }
}

}  // namespace
}  // namespace zarvo
