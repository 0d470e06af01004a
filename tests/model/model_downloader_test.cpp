// The speech-model download against the loopback HTTP server, with a small generated model.
#include "model/model_downloader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "core/atomic_file.h"
#include "core/yollar.h"
#include "support/log_oku.h"
#include "support/result_print.h"
#include "support/http_test_server.h"
#include "support/test_bytes.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"
#include "support/ip_fon.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using Failure = Downloader::Failure;
using Natija = Downloader::Outcome;
using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;

// The temporary stream closes at the end of its statement, so the bytes can be read back as soon
// as this returns. Opening it drops any earlier content, which lets a test replace a partial file
// by writing it again.
void writeFile(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}


// Each pair holds a download error and the failure it must turn into for the user. The size
// 823369796 has to appear in the text as bare digits, with no thousands separators. A rejected
// digest and a body that is too long must give the same kind and the same text.
TEST(ModelDownloaderFailure, KindsAndTextsCarryTheirNumbersUngrouped) {
  using T = DownloadError::Reason;
  const std::pair<Error<DownloadError>, Error<Failure>> cases[] = {
      {{{.reason = T::httpStatus, .status = 416}, "HTTP 416"},
       {Failure::server, "Server javob bermadi (kod 416). Internetni tekshirib, qayta urinib koʻring."}},
      {{{.reason = T::shortFile, .present = 1000, .expected = 823'369'796}, "1000 / 823369796 bayt"},
       {Failure::network, "Fayl toʻliq yuklanmadi (1000 / 823369796 bayt). Qayta urinib koʻring."}},
      {DownloadError::writeFailed("No space left on device"),
       {Failure::files, "Faylga yozib boʻlmadi: No space left on device. Diskda joy borligini tekshiring."}},
      {DownloadError::rejected("sha256 mos emas"),
       {Failure::damaged, "Yuklangan fayl buzilgan — qayta urinib koʻring (boshidan yuklanadi)."}},
      {{{.reason = T::tooLong, .present = 11, .expected = 10}, "11 / 10 bayt"},
       {Failure::damaged, "Yuklangan fayl buzilgan — qayta urinib koʻring (boshidan yuklanadi)."}},
      {{{.reason = T::network, .network = HttpError::connect}, "Failed to connect"},
       {Failure::network, "Serverga ulanib boʻlmadi. Internetni tekshirib, qayta urinib koʻring."}},
  };
  for (const auto& [xato, natija] : cases) EXPECT_EQ(ModelDownloader::xato(xato), natija);
}

// A generated model stands in for the real one: SetUp takes its digest, manba puts size, digest
// and paths together for one server, and run drives a single attempt. Tests change the returned
// parts before starting when they need a missing digest or a check of their own.
class ModelDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path probe = home.path() / "probe";
    writeFile(probe, model);
    // The expected digest comes from hashing the same bytes on disk. If the probe cannot be read,
    // value() throws and the test fails here, not later with a misleading mismatch.
    digest = ModelTanlov::faylSha256(probe).value();
  }

  ModelDownloader::Qismlari manba(const HttpTestServer& server) {
    ModelDownloader::Qismlari m;
    m.model = MalumModel{"ggml-rurizide.bin", static_cast<std::int64_t>(model.size()), digest, "test"};
    m.url = server.url("/v1.0/ggml-rurizide.bin");
    m.modelFayl = Yollar::model();
    // This has to be the same path that part() returns, because the tests prepare and inspect the
    // partial file through part().
    m.partFayl = Yollar::model().string() + ".part";
    m.fon = workers.fon();
    m.online = [] { return true; };
    m.soat = &Clock::system();
    return m;
  }

  // One attempt to its end: its outcome.
  Natija run(ModelDownloader::Qismlari m) {
    ModelDownloader d(std::move(m));
    // The callback below holds a reference to this vector, so run waits for the attempt to end
    // before returning.
    std::vector<Natija> got;
    d.start({.finished = [&](const Natija& n) { got.push_back(n); }});
    // EXPECT is used because the ASSERT macros need a function returning void. The code therefore
    // goes on after a failure, and the last line must cope with an empty vector.
    EXPECT_TRUE(loop.runUntil([&] { return !got.empty(); }));
    EXPECT_TRUE(d.waitEnded(10));
    // A little more time on the loop lets a wrongly repeated report arrive, so that the count of
    // one below means something.
    loop.runFor(0.05);
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? Natija(Error<Failure>{Failure::files, "no report"}) : got.front();
  }

  fs::path part() const { return Yollar::model().string() + ".part"; }

  // Members are destroyed in reverse order, so the workers outlive both the loop and the temporary
  // home.
  test::IpFon workers;
  test::TempHome home;
  test::TestMainLoop loop;
  // This is 2097169 bytes, 17 past a whole number of MiB, so the data does not end on a round
  // boundary.
  const std::string model = test::pseudoRandomBytes(2 * 1'048'576 + 17);
  std::string digest;
};

// Every case starts with a 100-byte partial file and no installed model. The table then says what
// the attempt reports, whether the model gets installed, and whether the partial file is still
// there for a later attempt.
TEST_F(ModelDownloaderTest, AnswersOfTheServerBecomeTheirResults) {
  // The length equals the model's, so the size check passes and the digest has to catch the
  // difference.
  const std::string wrong = test::pseudoRandomBytes(model.size() - 1) + "x";
  struct Case {
    const char* name;
    std::function<HttpTestResponse(const HttpTestRequest&)> serve;
    Natija failure;
    bool installed;
    bool partLeft;
  };
  // The over-long case expects this value too, since both errors map to the same failure.
  const Natija buzilgan = ModelDownloader::xato(DownloadError::rejected("sha256 mos emas"));
  // In the short case the message says 5000 and not 5100: the full answer replaces the 100 bytes
  // already on disk instead of adding to them. The over-long body exceeds the model by the five
  // bytes of its suffix.
  const Case cases[] = {
      {"good", [&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, model); }, Natija(), true, false},
      {"404", [](const HttpTestRequest&) { return HttpTestResponse::text(404, "yoʻq"); },
       Error<Failure>{Failure::server, "Server javob bermadi (kod 404). Internetni tekshirib, qayta urinib koʻring."},
       false, true},
      {"short", [&](const HttpTestRequest&) { return HttpTestResponse::text(200, model.substr(0, 5000)); },
       Error<Failure>{Failure::network,
                      "Fayl toʻliq yuklanmadi (5000 / " + std::to_string(model.size()) + " bayt). Qayta urinib koʻring."},
       false, true},
      {"damaged", [&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, wrong); }, buzilgan, false, false},
      {"over-long", [&](const HttpTestRequest&) { return HttpTestResponse::text(200, model + "ortiq"); }, buzilgan,
       false, false},
  };
  for (const Case& c : cases) {
    // The good case leaves an installed model behind, and with a model in place the next attempt
    // would not contact its server at all. Removing a file that does not exist is not an error.
    fs::remove(Yollar::model());
    fs::remove(part());
    writeFile(part(), model.substr(0, 100));
    HttpTestServer server(c.serve);
    auto n = run(manba(server));

    EXPECT_EQ(n, c.failure) << c.name;
    EXPECT_EQ(fs::exists(Yollar::model()), c.installed) << c.name;
    if (c.installed) {
      EXPECT_EQ(readWholeFile(Yollar::model()), model) << c.name;
    }
    EXPECT_EQ(fs::exists(part()), c.partLeft) << c.name;
  }
  EXPECT_NE(test::logMatni().find("model: yuklab olindi (" + std::to_string(model.size()) + " bayt) → " +
                           Yollar::model().string()),
            std::string::npos);
  EXPECT_NE(test::logMatni().find("model: sha256 mos emas — .part oʻchirildi"), std::string::npos);
}

TEST_F(ModelDownloaderTest, CompletePartialFileIsDecidedWithoutTheNetwork) {
  HttpTestServer server([&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, model); });
  std::string bad = model;
  // Flipping one bit keeps the size exact, so the file still counts as complete and is turned down
  // by its digest.
  bad[12345] ^= 1;
  writeFile(part(), bad);
  EXPECT_EQ(run(manba(server)), Natija(ModelDownloader::xato(DownloadError::rejected("sha256 mos emas"))));
  EXPECT_FALSE(fs::exists(part()));
  EXPECT_FALSE(fs::exists(Yollar::model()));

  writeFile(part(), model);
  EXPECT_EQ(run(manba(server)), Natija());
  EXPECT_EQ(readWholeFile(Yollar::model()), model);
  EXPECT_FALSE(fs::exists(part()));
  // The server has served both attempts above, so an empty list covers the rejected file as well
  // as the good one.
  EXPECT_TRUE(server.requests().empty());

  // With the model in place a further attempt asks nothing either.
  EXPECT_EQ(run(manba(server)), Natija());
  EXPECT_TRUE(server.requests().empty());
}

// A build that knows no digest could never install what it downloads: it downloads nothing, and a
// partial file left by a build that did know it stays as it is.
TEST_F(ModelDownloaderTest, WithoutAConfiguredDigestNothingIsDownloaded) {
  HttpTestServer server([&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, model); });
  writeFile(part(), model.substr(0, 100));
  auto m = manba(server);
  m.model.sha256.clear();
  ModelDownloader d(m);
  const auto why = d.unavailableReason();
  // The reason is dereferenced on the next line, so the test must stop here if there is none.
  ASSERT_TRUE(why);
  EXPECT_EQ(run(m), Natija(Error<Failure>{Failure::unavailable, why->holat}));
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(fs::exists(Yollar::model()));
  EXPECT_EQ(readWholeFile(part()), model.substr(0, 100));
  EXPECT_NE(test::logMatni().find("model: bu yigʻmada sha256 sozlanmagan — yuklab olinmaydi"), std::string::npos);
  EXPECT_FALSE(ModelDownloader(manba(server)).unavailableReason());
}

// Two downloaders share the same files. The first is held inside its digest check and cancelled
// there, then the second starts and has to wait. Once the check is let go, the second must report
// success without hashing the file again, and the first must stay silent.
TEST_F(ModelDownloaderTest, CancelDuringTheCheckThenANewAttemptLeavesTheGoodModelInPlace) {
  HttpTestServer server([&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, model); });
  writeFile(part(), model);

  // The mutex guards the two flags, which the worker and the test thread pass between them. The
  // counter is atomic because the second hook raises it without the lock.
  std::mutex mu;
  std::condition_variable cv;
  bool inCheck = false, release = false;
  std::atomic<int> checks{0};
  auto slow = manba(server);
  slow.sha256 = [&](const fs::path& p) {
    ++checks;
    std::unique_lock lock(mu);
    inCheck = true;
    cv.notify_all();
    // Waiting gives up the mutex, so the test can see inCheck and later set release. The predicate
    // covers spurious wakeups and a release that was set before the wait began.
    cv.wait(lock, [&] { return release; });
    return ModelTanlov::faylSha256(p);
  };
  auto first = std::make_unique<ModelDownloader>(slow);
  bool firstReported = false;
  first->start({.finished = [&](const Natija&) { firstReported = true; }});
  {
    // The inner scope drops the lock before the cancel, so the test thread does not hold it while
    // calling into the downloader.
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return inCheck; }));
  }
  first->cancel();

  auto counted = manba(server);
  // This hook does not block but still counts, so a second hashing of the file would show up as 2
  // in the final check.
  counted.sha256 = [&](const fs::path& p) {
    ++checks;
    return ModelTanlov::faylSha256(p);
  };
  ModelDownloader second(counted);
  std::vector<Natija> got;
  second.start({.finished = [&](const Natija& n) { got.push_back(n); }});
  loop.runFor(0.2);
  EXPECT_TRUE(got.empty());  // waits for the first check, showing nothing new
  {
    std::lock_guard lock(mu);
    release = true;
    cv.notify_all();
  }
  ASSERT_TRUE(loop.runUntil([&] { return !got.empty(); }));
  EXPECT_TRUE(first->waitEnded(10));
  EXPECT_TRUE(second.waitEnded(10));
  loop.runFor(0.05);

  EXPECT_EQ(got.size(), 1u);
  EXPECT_TRUE(got.front().ok());
  EXPECT_FALSE(firstReported);
  EXPECT_EQ(checks.load(), 1);
  EXPECT_EQ(readWholeFile(Yollar::model()), model);
  EXPECT_FALSE(fs::exists(part()));
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace zarvo
