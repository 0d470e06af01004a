/*
 * Runs a real Yangilovchi among fakes: the updater and its user driver only record calls, time
 * moves by hand, and the policy comes over HTTP from a local server with answers signed by the
 * fixture's key. A test first writes the stored values it needs, then creates the object and calls
 * boshla(), because the stored demand and greeting are acted on at that point. After that it moves
 * the timers, flips the fixture's flags or calls the updater's delegate methods itself. Results
 * are read from the stored settings, the recorded banners and overlays, and the program log.
 */
#include "update/yangilovchi.h"

#include <gtest/gtest.h>

#include <mutex>

#include "core/atomic_file.h"
#include "core/yollar.h"
#include "imzo_yordamchi.h"
#include "support/log_oku.h"
#include "support/sahta_rejalar.h"
#include "support/http_test_server.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"

namespace zarvo {
namespace {

using test::HttpTestResponse;
using YangilanishSiyosati::Qaror;

// Counts the checks it is asked for and performs none, so no cycle ends by itself; the tests
// report results through the delegate methods of Yangilovchi. The flags set what it answers.
struct SahtaUpdater final : Updater {
  bool startOk = true;
  bool mumkin = true;
  bool jarayon = false;
  int fonda = 0;
  int foydalanuvchi = 0;
  Result<void, StartError> start() override {
    if (startOk) return {};
    return Error<StartError>{StartError::notInstalled, "joylashuv topilmadi"};
  }
  bool canCheckForUpdates() const override { return mumkin; }
  bool sessionInProgress() const override { return jarayon; }
  void checkForUpdatesInBackground() override { ++fonda; }
  void checkForUpdates() override { ++foydalanuvchi; }
};

// Ignores the update dialogs and never calls their callbacks. It records only the titles of
// information messages and how often the window was brought forward.
struct SahtaHaydovchi final : UpdateUserDriver {
  std::vector<std::string> malumot;
  int oldinga = 0;
  void showUserInitiatedCheck(std::function<void()>) override {}
  void showUpdateFound(const UpdateItem&, bool, std::function<void(UpdateChoice)>) override {}
  void showUpdateNotFound(const UpdateError&, std::function<void()>) override {}
  void showUpdaterError(const UpdateError&, std::function<void()>) override {}
  void showDownloadInitiated(std::function<void()>) override {}
  void showDownloadDidReceiveExpectedContentLength(std::uint64_t) override {}
  void showDownloadDidReceiveDataOfLength(std::uint64_t) override {}
  void showExtractionStarted() override {}
  void showExtractionProgress(double) override {}
  void showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)>) override {}
  void showInstallingUpdate() override {}
  void dismissUpdateInstallation() override {}
  void malumotKorsat(const std::string& sarlavha, const std::string&) override { malumot.push_back(sarlavha); }
  void oldingaChiqar() override { ++oldinga; }
};

// Occurrences of text in the program log.
int logda(const std::string& matn) {
  // Reads the whole log on each call. Lines from earlier steps stay in it, so callers take a count
  // beforehand and expect it to grow by one.
  std::string log = test::logMatni();
  int n = 0;
  for (auto i = log.find(matn); i != std::string::npos; i = log.find(matn, i + 1)) ++n;
  return n;
}

// The order of the members matters: rejalar is built on soat, and the server's handler uses mu and
// siyosat. They are declared before the server so that they exist before it starts and outlive it
// when the fixture is destroyed in reverse order.
class YangilovchiTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  Defaults d{dir.path() / "defaults.json"};
  ManualClock soat{1'700'000'000.0};
  test::SahtaRejalar rejalar{soat};
  test::TestMainLoop loop;
  test::KalitJufti kalit;
  // Guards siyosat, which the server's handler reads while a test may be replacing it.
  std::mutex mu;
  // Until a test says otherwise there is no policy. A 404 is a real answer that lifts a stored
  // demand, unlike a server error.
  HttpTestResponse siyosat = HttpTestResponse::text(404, "");
  test::HttpTestServer server{[this](const test::HttpTestRequest&) {
    std::lock_guard l(mu);
    return siyosat;
  }};
  SahtaHaydovchi haydovchi;
  // Not owned: it points into the Yangilovchi that received the updater and must not be used after
  // that object is gone. It stays null when updaterBor is false.
  SahtaUpdater* updater = nullptr;
  bool updaterBor = true;
  std::vector<BannerXabar> bannerlar;
  int bannerYoqildi = 0;
  std::vector<std::pair<std::string, double>> overlaylar;
  std::vector<std::string> ochilgan;
  bool diktovka = false, studiya = false, tarjima = false, modal = false;
  // On the monotonic clock, not the wall clock; none means that there was no activity at all.
  std::optional<double> faollik;
  // The callback handed over for wake-ups; calling it plays the computer waking.
  std::function<void()> uygonish;

  // Fills in every required part. Without sozlangan the feed address and the key are both empty,
  // as in a build that was never set up for updates.
  Yangilovchi::Qismlari sozlama(const std::string& versiya = "1.2.0", bool sozlangan = true) {
    Yangilovchi::Qismlari s;
    s.sozlamalar = &d;
    s.soat = &soat;
    s.rejalashtir = rejalar.rejalashtiruvchi();
    s.joriyVersiya = versiya;
    s.feedManzili = sozlangan ? "https://yuklash.test/feed.xml" : "";
    s.ochiqKalit = sozlangan ? test::base64(kalit.ochiq) : "";
    // Only the second server, which serves the policy, is the local one; the download address is
    // just a name in these tests.
    s.serverlar = {"https://yuklash.test", server.url()};
    s.saytManzili = "https://sayt.test";
    s.uygonishniKuzat = [this](std::function<void()> ish) { uygonish = std::move(ish); };
    s.updaterYarat = [this](UpdateUserDriver&, UpdaterDelegate&) -> std::unique_ptr<Updater> {
      if (!updaterBor) return nullptr;
      auto u = std::make_unique<SahtaUpdater>();
      updater = u.get();
      return u;
    };
    return s;
  }

  // The callbacks read the fixture's fields when they are called, so a test can change diktovka or
  // modal after construction and have it take effect.
  std::unique_ptr<Yangilovchi> yarat(const std::string& versiya = "1.2.0", bool sozlangan = true) {
    Yangilovchi::Ulanish u;
    u.haydovchi = &haydovchi;
    u.diktovkaFaol = [this] { return diktovka; };
    u.oxirgiFaollik = [this] { return faollik; };
    u.studiyaIshlayapti = [this] { return studiya; };
    u.tarjimaBand = [this] { return tarjima; };
    u.modalOchiq = [this] { return modal; };
    u.overlay = [this](const std::string& m, double s) { overlaylar.emplace_back(m, s); };
    u.bannerBor = [this](BannerXabar b) { bannerlar.push_back(std::move(b)); };
    u.bannerYoq = [this] { ++bannerYoqildi; };
    u.manzilniOch = [this](const std::string& m) { ochilgan.push_back(m); };
    return std::make_unique<Yangilovchi>(sozlama(versiya, sozlangan), std::move(u));
  }

  void siyosatBer(HttpTestResponse r) {
    std::lock_guard l(mu);
    siyosat = std::move(r);
  }
  void talabBer(const std::string& min, int soat = 72, const test::KalitJufti* k = nullptr) {
    // The version is 2.0.0 so that the minimums used here stay below it; a manifest whose minimum
    // exceeds its own version would be refused as broken. Passing another key gives an answer that
    // is well formed but wrongly signed.
    std::string m = R"({"platforma":"linux","versiya":"2.0.0","min_versiya":")" + min +
                    R"(","majburiy_muhlat_soat":)" + std::to_string(soat) + "}";
    siyosatBer(HttpTestResponse::text(200, (k ? *k : kalit).konvert(m), "application/json"));
  }
  // Asks for a fetch now and waits for its answer to be handled.
  void sorabKut(Yangilovchi& y) {
    // The number of requests is taken first so that the wait is for this fetch and not an earlier
    // one. The request reaching the server is not enough: the answer is handled on the main loop,
    // which has to run until the fetch is over.
    std::size_t n = server.requests().size();
    y.hozirTekshir();
    ASSERT_TRUE(server.waitForRequests(n + 1));
    ASSERT_TRUE(loop.runUntil([&] { return !y.siyosatKetyaptimi(); }));
  }
};

TEST_F(YangilovchiTest, EmptySeamsAreRefused) {
  // An empty feed address and key do not count as gaps; such a copy is complete but inactive.
  EXPECT_TRUE(sozlama("1.2.0", false).bosJoylar().empty());
  const std::vector<std::pair<const char*, std::function<void(Yangilovchi::Qismlari&)>>> hollar = {
      {"sozlamalar", [](Yangilovchi::Qismlari& s) { s.sozlamalar = nullptr; }},
      {"soat", [](Yangilovchi::Qismlari& s) { s.soat = nullptr; }},
      {"rejalashtir", [](Yangilovchi::Qismlari& s) { s.rejalashtir = nullptr; }},
      {"joriyVersiya", [](Yangilovchi::Qismlari& s) { s.joriyVersiya.clear(); }},
      {"uygonishniKuzat", [](Yangilovchi::Qismlari& s) { s.uygonishniKuzat = nullptr; }},
      {"updaterYarat", [](Yangilovchi::Qismlari& s) { s.updaterYarat = nullptr; }},
  };
  for (const auto& [nom, bosat] : hollar) {
    // Each round starts from a full set and empties one part, so exactly one name may be reported,
    // and the constructor must refuse the same set.
    Yangilovchi::Qismlari s = sozlama();
    bosat(s);
    EXPECT_EQ(s.bosJoylar(), std::vector<std::string>{nom});
    EXPECT_THROW(Yangilovchi{std::move(s)}, std::invalid_argument) << nom;
  }
}

TEST_F(YangilovchiTest, GreetsOnceAfterAnAwaitedUpdate) {
  struct Holat {
    std::optional<std::string> oldingi, kutilgan, izoh;
    bool salom;
    std::string matn;
  };
  // A greeting needs three things: an earlier version on record, a running version that differs
  // from it, and a match between the running and the awaited version. The note is optional and
  // only lengthens the banner.
  const Holat holatlar[] = {
      {"1.2.0", "1.3.0", "Tezroq", true, "Zarvo 1.3.0 ga yangilandi — Tezroq"},
      {"1.2.0", "1.3.0", std::nullopt, true, "Zarvo 1.3.0 ga yangilandi"},
      {"1.2.0", std::nullopt, std::nullopt, false, ""},  // installed by hand
      {"1.2.0", "1.4.0", "x", false, ""},
      {std::nullopt, "1.3.0", "x", false, ""},  // first launch
      {"1.3.0", "1.3.0", "x", false, ""},       // same version
  };
  for (const Holat& h : holatlar) {
    // The keys the greeting reads start each case unset.
    for (const char* kalit : {"yangilanish.oxirgiIshlaganVersiya", "yangilanish.kutilganVersiya", "yangilanish.kutilganIzoh"})
      d.remove(kalit);
    bannerlar.clear();
    overlaylar.clear();
    if (h.oldingi) d.setText("yangilanish.oxirgiIshlaganVersiya", *h.oldingi);
    if (h.kutilgan) d.setText("yangilanish.kutilganVersiya", *h.kutilgan);
    if (h.izoh) d.setText("yangilanish.kutilganIzoh", *h.izoh);
    int log = logda("yangilanish: 1.2.0 → 1.3.0");
    auto y = yarat("1.3.0");
    y->boshla();
    // Recorded in every case, greeting or not, so that the next launch has something to compare
    // with.
    EXPECT_EQ(d.text("yangilanish.oxirgiIshlaganVersiya"), "1.3.0");
    if (h.salom) {
      ASSERT_EQ(bannerlar.size(), 1u);
      EXPECT_EQ(bannerlar[0].matn, h.matn);
      EXPECT_EQ(bannerlar[0].kalit, "yangilandi-1.3.0");
      EXPECT_FALSE(bannerlar[0].tugma);
      ASSERT_EQ(overlaylar.size(), 1u);
      EXPECT_EQ(overlaylar[0], std::make_pair(std::string("✓ Zarvo 1.3.0 ga yangilandi"), 4.0));
      // Used up by the greeting; left in place, they would still be waiting at the next launch.
      EXPECT_FALSE(d.has("yangilanish.kutilganVersiya"));
      EXPECT_FALSE(d.has("yangilanish.kutilganIzoh"));
      EXPECT_EQ(logda("yangilanish: 1.2.0 → 1.3.0"), log + 1);
    } else {
      EXPECT_TRUE(bannerlar.empty());
      EXPECT_TRUE(overlaylar.empty());
      // Without a greeting the awaited version stays as it was: 1.4.0 may still arrive while 1.3.0
      // runs.
      EXPECT_EQ(d.text("yangilanish.kutilganVersiya"), h.kutilgan);
    }
  }
}

TEST_F(YangilovchiTest, UnconfiguredCopyIsInactiveButStillExplainsAStoredDemand) {
  d.setText("yangilanish.majburiyMin", "1.5.0");
  d.setInt("yangilanish.majburiyMuhlat", 1);
  // First seen two hours ago with one hour of grace, so the demand blocks from the start.
  d.setDouble("yangilanish.majburiyKorilgan", soat.wall() - 7200);
  int log = logda("yangilanish: yigʻishda feed yoki kalit yoʻq — oʻchiq");
  auto y = yarat("1.2.0", false);
  y->boshla();
  EXPECT_EQ(logda("yangilanish: yigʻishda feed yoki kalit yoʻq — oʻchiq"), log + 1);
  EXPECT_FALSE(y->faolmi());
  EXPECT_TRUE(rejalar.faolOraliqlar().empty());
  EXPECT_TRUE(y->bloklanganmi());
  ASSERT_EQ(bannerlar.size(), 1u);
  EXPECT_EQ(bannerlar[0].matn, "Yangilanish majburiy — diktovka toʻxtatildi. Zarvo 1.5.0: saytdan yuklab oling.");
  ASSERT_TRUE(bannerlar[0].amal);
  // With no updater to turn to, the banner's action opens the site instead.
  bannerlar[0].amal();
  EXPECT_EQ(ochilgan, std::vector<std::string>{"https://sayt.test"});

  // A check by hand is answered with a message and sends no request.
  y->hozirTekshir();
  EXPECT_EQ(haydovchi.malumot, std::vector<std::string>{"Avto-yangilanish oʻchiq"});
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(YangilovchiTest, CopyWithoutUpdaterKeepsFetchingThePolicyWithItsKey) {
  // The configuration is complete but no updater can be created, so installing is out of reach
  // while the policy can still be fetched and verified.
  updaterBor = false;
  d.setText("yangilanish.majburiyMin", "1.5.0");
  d.setDouble("yangilanish.majburiyKorilgan", soat.wall());
  auto y = yarat();
  y->boshla();
  EXPECT_FALSE(y->faolmi());
  // The first fetch comes after 10 seconds because a demand is stored, then one every hour.
  // Without these timers a copy that cannot update itself would never learn that the demand was
  // withdrawn.
  EXPECT_EQ(rejalar.faolOraliqlar(), (std::vector<double>{10, 3600}));
  siyosatBer(HttpTestResponse::text(404, ""));
  // Fires the first timer; the 404 it brings removes the demand and takes the banner down.
  rejalar.otkaz(10);
  ASSERT_TRUE(server.waitForRequests(1));
  ASSERT_TRUE(loop.runUntil([&] { return !y->siyosatKetyaptimi(); }));
  EXPECT_FALSE(d.has("yangilanish.majburiyMin"));
  EXPECT_EQ(bannerYoqildi, 1);
}

TEST_F(YangilovchiTest, PolicyAnswersStartKeepAndLiftTheDemand) {
  auto y = yarat();
  y->boshla();
  EXPECT_EQ(server.url() + "/v1/yangilanish/linux.json", y->siyosatManzili());

  int demandLog = logda("yangilanish: majburiy — Zarvo 1.5.0, muhlat 72 soat");
  talabBer("1.5.0", 72);
  sorabKut(*y);
  EXPECT_EQ(server.requests().back().target, "/v1/yangilanish/linux.json");
  EXPECT_EQ(d.text("yangilanish.majburiyMin"), "1.5.0");
  EXPECT_EQ(d.integer("yangilanish.majburiyMuhlat"), 72);
  double korilgan = d.real("yangilanish.majburiyKorilgan");
  // The grace period is counted from this moment, so it is stored together with the demand.
  EXPECT_EQ(korilgan, soat.wall());
  EXPECT_EQ(d.real("yangilanish.siyosatMuvaffaqiyat"), soat.wall());
  EXPECT_EQ(logda("yangilanish: majburiy — Zarvo 1.5.0, muhlat 72 soat"), demandLog + 1);
  EXPECT_EQ(y->majburiyHolat(), Qaror::ornat);
  EXPECT_GE(updater->fonda, 1);  // the demand starts a check at once
  ASSERT_FALSE(bannerlar.empty());
  EXPECT_FALSE(bannerlar.back().kalit);

  // The same minimum with a shorter grace period keeps the first-seen time.
  soat.advance(100);
  talabBer("1.5.0", 48);
  sorabKut(*y);
  // Moving this time on each answer would push the deadline ahead for ever, since the policy is
  // fetched again and again.
  EXPECT_EQ(d.real("yangilanish.majburiyKorilgan"), korilgan);
  EXPECT_EQ(d.integer("yangilanish.majburiyMuhlat"), 48);

  // A wrong signature changes nothing, not even the success time.
  double muvaffaqiyat = d.real("yangilanish.siyosatMuvaffaqiyat");
  soat.advance(100);
  // The manifest from this key is valid and its terms are harsher, so a missing signature check
  // would show in the stored values.
  test::KalitJufti begona;
  int rad = logda("siyosat imzosi yoki tarkibi notoʻgʻri");
  talabBer("1.9.0", 1, &begona);
  sorabKut(*y);
  EXPECT_EQ(logda("siyosat imzosi yoki tarkibi notoʻgʻri"), rad + 1);
  EXPECT_EQ(d.text("yangilanish.majburiyMin"), "1.5.0");
  EXPECT_EQ(d.real("yangilanish.siyosatMuvaffaqiyat"), muvaffaqiyat);

  // A server failure leaves the demand too.
  siyosatBer(HttpTestResponse::text(500, ""));
  int olinmadi = logda("yangilanish: siyosat olinmadi — HTTP 500");
  sorabKut(*y);
  EXPECT_EQ(logda("yangilanish: siyosat olinmadi — HTTP 500"), olinmadi + 1);
  EXPECT_EQ(d.text("yangilanish.majburiyMin"), "1.5.0");

  // A new minimum restarts the grace period.
  talabBer("1.6.0", 48);
  sorabKut(*y);
  // The clock now stands 200 seconds after the first sighting of 1.5.0, so this equality shows
  // that the time was set anew and not kept.
  EXPECT_EQ(d.real("yangilanish.majburiyKorilgan"), soat.wall());

  // A minimum the running version reaches lifts the demand; so does a 404.
  for (HttpTestResponse r : {HttpTestResponse::text(200, kalit.konvert(R"({"platforma":"linux","versiya":"1.2.0","min_versiya":"1.2.0"})")),
                             HttpTestResponse::text(404, "")}) {
    // The first round removes the demand, so it is stored again to give the second one something
    // to lift.
    d.setText("yangilanish.majburiyMin", "1.6.0");
    int yoq = bannerYoqildi;
    int tashlandi = logda("yangilanish: majburiy talab olib tashlandi");
    siyosatBer(r);
    sorabKut(*y);
    EXPECT_FALSE(d.has("yangilanish.majburiyMin"));
    EXPECT_FALSE(d.has("yangilanish.majburiyKorilgan"));
    EXPECT_EQ(bannerYoqildi, yoq + 1);
    EXPECT_EQ(logda("yangilanish: majburiy talab olib tashlandi"), tashlandi + 1);
    EXPECT_EQ(y->majburiyHolat(), Qaror::hech);
  }
}

TEST_F(YangilovchiTest, EndlessPolicyAnswerStopsAtTheCap) {
  HttpTestResponse cheksiz;
  // Pieces of 16 KiB, up to 256 MiB in total. Four of them fill the limit of 65536 bytes, so the
  // fifth must end the transfer.
  cheksiz.pieces = {{std::string(16 << 10, '{')}};
  cheksiz.repeatUpTo = std::size_t{256} << 20;
  siyosatBer(cheksiz);
  auto y = yarat();
  y->boshla();
  int olinmadi = logda("yangilanish: siyosat olinmadi — body larger than 65536 bytes");
  sorabKut(*y);
  // The client has to hang up; reading on and discarding the rest would keep the connection busy
  // to the end.
  EXPECT_TRUE(server.waitForClientToLeave());
  // Far above the limit itself, because the server can send more into the connection's buffers
  // before it notices that the client has left.
  EXPECT_LT(server.repeatedBytesSent(), std::size_t{32} << 20);
  EXPECT_EQ(logda("yangilanish: siyosat olinmadi — body larger than 65536 bytes"), olinmadi + 1);
  EXPECT_FALSE(d.has("yangilanish.siyosatMuvaffaqiyat"));
}

TEST_F(YangilovchiTest, TestChannelChangesThePolicyAndFeedAddresses) {
  auto y = yarat();
  // Without a channel there is no replacement for the configured feed.
  EXPECT_FALSE(y->feedURLString());
  // The channel is read on each call, so the change takes effect on the existing object.
  d.setText("yangilanish.kanal", "sinov");
  EXPECT_EQ(y->siyosatManzili(), server.url() + "/v1/yangilanish/linux-sinov.json");
  EXPECT_EQ(y->feedURLString(), server.url() + "/v1/appcast/linux-sinov.xml");
  // The name must match exactly; an unknown channel falls back to the normal address.
  d.setText("yangilanish.kanal", "Sinov");
  EXPECT_EQ(y->siyosatManzili(), server.url() + "/v1/yangilanish/linux.json");
}

TEST_F(YangilovchiTest, BannerCountsTheHoursDownThenBlocks) {
  d.setText("yangilanish.majburiyMin", "1.5.0");
  d.setInt("yangilanish.majburiyMuhlat", 72);
  // One second of the 72 hours is already gone. The hours left are rounded up, so 71 hours, 59
  // minutes and 59 seconds still show as 72.
  d.setDouble("yangilanish.majburiyKorilgan", soat.wall() - 1);
  auto y = yarat();
  y->boshla();
  EXPECT_EQ(rejalar.faolOraliqlar(), (std::vector<double>{10, 3600}));  // a demand at launch: 10 s
  EXPECT_EQ(updater->fonda, 1);
  ASSERT_EQ(bannerlar.size(), 1u);
  EXPECT_EQ(bannerlar[0].matn,
            "Muhim yangilanish: Zarvo 1.5.0 — yuklab olinadi. 72 soatdan keyin diktovka toʻxtaydi.");
  EXPECT_EQ(bannerlar[0].tugma, "Qayta urinish");

  updater->jarayon = true;  // the check keeps running: the hourly refresh says it is downloading
  rejalar.otkaz(3600);
  EXPECT_EQ(bannerlar.back().matn,
            "Muhim yangilanish: Zarvo 1.5.0 — yuklanmoqda…. 71 soatdan keyin diktovka toʻxtaydi.");
  EXPECT_FALSE(bannerlar.back().tugma);
  updater->jarayon = false;

  // The text of the error goes into the banner and stays there until a later cycle changes it.
  y->didFinishUpdateCycle(UpdateError{UpdateErrors::domen, UpdateErrors::yuklashXatosi, "ulanish uzildi"});
  // With the hour above and the first second, 255'601 of 259'200 seconds have passed. The 3'599
  // left round up to 1 hour, and the next hour's step crosses the limit.
  soat.advance(70 * 3600);
  // The block is worked out from the clock when asked, without a timer having to fire; the banner
  // changes only after otkaz(0) has run the timers now due.
  EXPECT_FALSE(y->bloklanganmi());
  rejalar.otkaz(0);
  EXPECT_EQ(bannerlar.back().matn,
            "Muhim yangilanish: Zarvo 1.5.0 — yuklab boʻlmadi (ulanish uzildi). 1 soatdan keyin diktovka toʻxtaydi.");
  soat.advance(3600);
  EXPECT_TRUE(y->bloklanganmi());
  rejalar.otkaz(0);
  EXPECT_EQ(bannerlar.back().matn,
            "Yangilanish majburiy — diktovka toʻxtatildi. Zarvo 1.5.0: yuklab boʻlmadi (ulanish uzildi).");
  // Once blocked, the banner offers the site as a second way out, for the case that the download
  // keeps failing.
  ASSERT_TRUE(bannerlar.back().ikkinchi);
  EXPECT_EQ(bannerlar.back().ikkinchi->nom, "Saytdan yuklab olish");

  // The demanded version running lifts the block before any fetch.
  EXPECT_FALSE(yarat("1.5.0")->bloklanganmi());
}

TEST_F(YangilovchiTest, FailedCyclesAreRetriedOnAGrowingDelay) {
  auto y = yarat();
  y->boshla();
  rejalar.otkaz(60);  // the first check
  const UpdateError xato{UpdateErrors::domen, UpdateErrors::feedXatosi, "feed yoʻq"};
  std::vector<double> kutilgan = {900, 3600, 14'400};
  for (double k : kutilgan) {
    int oldin = updater->fonda;
    y->didFinishUpdateCycle(xato);
    // The newest timer comes last in this list, which is how the retry is told from the regular
    // ones.
    std::vector<double> faol = rejalar.faolOraliqlar();
    ASSERT_EQ(faol.back(), k);
    rejalar.otkaz(k);
    EXPECT_EQ(updater->fonda, oldin + 1);
  }
  // Taken after the last retry has fired, so it counts the timers without any retry pending; a
  // later equal size means that none was scheduled or that it was cancelled.
  std::size_t oldin = rejalar.faolOraliqlar().size();
  y->didFinishUpdateCycle(xato);  // the fourth: no retry, the count starts again
  EXPECT_EQ(rejalar.faolOraliqlar().size(), oldin);
  y->didFinishUpdateCycle(xato);
  EXPECT_EQ(rejalar.faolOraliqlar().back(), 900);

  // "No update" in the updater's own domain is a success and cancels the retry; the same code
  // from elsewhere is a failure.
  y->didFinishUpdateCycle(UpdateError{UpdateErrors::domen, UpdateErrors::topilmadi, ""});
  // Back to the size without a retry: the one scheduled just before is gone.
  EXPECT_EQ(rejalar.faolOraliqlar().size(), oldin);
  y->didFinishUpdateCycle(UpdateError{"curl", UpdateErrors::topilmadi, "x"});
  EXPECT_EQ(rejalar.faolOraliqlar().back(), 900);
}

TEST_F(YangilovchiTest, FeedCheckIsDueDailyAndOnWaking) {
  auto y = yarat();
  y->boshla();
  rejalar.otkaz(60);
  EXPECT_EQ(updater->fonda, 1);  // never loaded: due
  // It is the loaded feed that counts as a success and starts the day, not the check that was
  // sent.
  y->didFinishLoadingFeed();
  EXPECT_EQ(y->oxirgiMuvaffaqiyat(), soat.wall());
  ASSERT_TRUE(uygonish);
  uygonish();
  // Waking right after a successful load asks for nothing; a full day later it does.
  EXPECT_EQ(updater->fonda, 1);
  soat.advance(86'400);
  uygonish();
  EXPECT_EQ(updater->fonda, 2);
}

TEST_F(YangilovchiTest, InstallWaitsForAnIdleMoment) {
  auto y = yarat();
  y->boshla();
  int ornatildi = 0;
  UpdateItem item{.versiya = "1.3.0", .tavsif = "<p>Tezroq</p>"};
  // Returning true takes over the moment of installation: the callback is kept and called once the
  // user is idle.
  EXPECT_TRUE(y->willInstallUpdateOnQuit(item, [&] { ++ornatildi; }));
  // Stored before the install, since the new version reads both values at its first launch to
  // greet the user. The HTML description is reduced to plain text for that.
  EXPECT_EQ(d.text("yangilanish.kutilganVersiya"), "1.3.0");
  EXPECT_EQ(d.text("yangilanish.kutilganIzoh"), "Tezroq");

  // Dictating every minute holds it back; a studio job or an open modal window too.
  for (int i = 0; i < 5; ++i) {
    // Activity is renewed before every minute, so the idle time never gets beyond 60 seconds where
    // 120 are needed.
    faollik = soat.monotonic();
    rejalar.otkaz(60);
  }
  EXPECT_EQ(ornatildi, 0);
  studiya = true;
  // By now the last activity is 180 seconds old, enough to install; only the studio job still
  // holds it back.
  rejalar.otkaz(120);
  EXPECT_EQ(ornatildi, 0);
  studiya = false;
  modal = true;
  rejalar.otkaz(30);
  EXPECT_EQ(ornatildi, 0);
  modal = false;

  // A second offer replaces the callback and keeps the start of the wait.
  int yangisi = 0;
  y->willInstallUpdateOnQuit(item, [&] { ++yangisi; });
  // Idle time starts again here: 90 seconds are too few, and the next 30 make the required 120.
  faollik = soat.monotonic();
  rejalar.otkaz(90);
  EXPECT_EQ(yangisi, 0);
  rejalar.otkaz(30);
  EXPECT_EQ(yangisi, 1);
  // The first callback was replaced by the second offer and must not run any more.
  EXPECT_EQ(ornatildi, 0);
  EXPECT_FALSE(y->ornatishKutmoqda());

  // After a day of waiting one idle minute is enough.
  y->willInstallUpdateOnQuit(item, [&] { ++yangisi; });
  // 1440 rounds of a minute make 86'400 seconds of waiting. Idle time peaks at 60 seconds in each
  // round, too little on the first day and just enough once the day is over.
  for (int i = 0; i < 24 * 60; ++i) {
    faollik = soat.monotonic();
    rejalar.otkaz(60);
  }
  faollik = soat.monotonic();
  rejalar.otkaz(60);
  EXPECT_EQ(yangisi, 2);
}

TEST_F(YangilovchiTest, UnderADemandOnlyDictationOrAModalWindowHoldsTheInstall) {
  d.setText("yangilanish.majburiyMin", "1.5.0");
  d.setDouble("yangilanish.majburiyKorilgan", soat.wall());
  auto y = yarat();
  y->boshla();
  int ornatildi = 0;
  y->willInstallUpdateOnQuit(UpdateItem{.versiya = "1.5.0"}, [&] { ++ornatildi; });
  // With the update ready, the banner's button changes from retrying to installing now.
  EXPECT_EQ(bannerlar.back().tugma, "Hozir oʻrnatish");
  EXPECT_NE(bannerlar.back().matn.find("tayyor, diktovka tugagach oʻrnatiladi"), std::string::npos);

  // "Hozir oʻrnatish" during a recording is postponed with a message.
  diktovka = true;
  // The button does not override a recording, which would be cut off by the restart; the user is
  // told that the install follows.
  bannerlar.back().amal();
  EXPECT_EQ(overlaylar.back(), std::make_pair(std::string("Diktovka tugagach oʻrnatiladi"), 3.0));
  diktovka = false;
  modal = true;
  bannerlar.back().amal();
  EXPECT_EQ(overlaylar.back(), std::make_pair(std::string("Ochiq oynani yoping — keyin oʻrnatiladi"), 3.0));
  // The timer meets the same open window as the button did and has to wait as well.
  rejalar.otkaz(30);
  EXPECT_EQ(ornatildi, 0);
  modal = false;
  // A studio job, a translation and activity 30 seconds ago do not hold back a demanded update.
  // Otherwise the grace period could run out while the update lies ready.
  studiya = tarjima = true;
  faollik = soat.monotonic();
  rejalar.otkaz(30);
  EXPECT_EQ(ornatildi, 1);
}

TEST_F(YangilovchiTest, UserCheckGoesToTheUpdaterOrBringsTheWindowForward) {
  auto y = yarat();
  y->boshla();
  siyosatBer(HttpTestResponse::text(404, ""));
  sorabKut(*y);
  EXPECT_EQ(updater->foydalanuvchi, 1);
  // An updater that cannot take a new check gets none; instead the driver's window is brought
  // forward, so that the request does not go unanswered. The policy is fetched in both cases,
  // which is what sorabKut waits for.
  updater->mumkin = false;
  sorabKut(*y);
  EXPECT_EQ(haydovchi.oldinga, 1);
}

}  // namespace
}  // namespace zarvo
