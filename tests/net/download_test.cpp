// The resumable download against the loopback HTTP server: resume, answers that ignore or misplace
// the range, status and length failures, cancel and resume, connection retries, progress samples.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <tuple>

#include "core/atomic_file.h"
#include "core/yollar.h"
#include "net/download.h"
#include "support/log_oku.h"
#include "support/http_test_server.h"
#include "support/test_bytes.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"
#include "support/ip_fon.h"

namespace zarvo {
namespace {

using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;

// Earlier content is replaced, not extended, so a test can set the partial file to an exact length
// whatever the previous attempt left there.
void writeFile(const std::filesystem::path& p, const std::string& data) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}


using T = DownloadError::Reason;

// Tests that only need the outcome use run. Those that watch progress, count waits or cancel
// midway use begin and drive the loop themselves. Both take the job by value, so one job can be
// started again to try resuming.
class Download : public ::testing::Test {
 protected:
  // The callbacks write into this through a reference, so a Probe has to be declared before the
  // download that uses it and so be destroyed after it.
  struct Probe {
    std::vector<DownloadResult> results;
    std::vector<std::tuple<std::int64_t, std::int64_t, double>> progress;
    int waits = 0;
  };

  // Fills in what a job cannot do without, plus the expected size. Tests then add a completion
  // hook, shorter intervals or another presence check as they need.
  DownloadJob job(const std::string& url) {
    DownloadJob j;
    j.url = url;
    j.partFile = part;
    j.expectedBytes = static_cast<std::int64_t>(whole.size());
    j.fon = workers.fon();
    j.clock = &Clock::system();
    j.online = [] { return true; };
    return j;
  }

  std::unique_ptr<ResumableDownload> begin(DownloadJob j, Probe& p) {
    auto d = std::make_unique<ResumableDownload>(std::move(j));
    // The callbacks are set before start, so no early report can be missed.
    d->onProgress = [&p](std::int64_t r, std::int64_t t, double s) { p.progress.emplace_back(r, t, s); };
    d->onFinish = [&p](const DownloadResult& r) { p.results.push_back(r); };
    d->onWaiting = [&p] { ++p.waits; };
    d->start();
    return d;
  }

  DownloadResult run(DownloadJob j) {
    Probe p;
    auto d = begin(std::move(j), p);
    EXPECT_TRUE(loop.runUntil([&] { return !p.results.empty(); }));
    EXPECT_TRUE(d->waitEnded(10));
    // Gives a second report time to arrive, so the check for exactly one result can catch it.
    loop.runFor(0.05);
    EXPECT_EQ(p.results.size(), 1u);
    return p.results.empty() ? DownloadResult(DownloadError::rejected("no result")) : p.results.front();
  }

  // A missing file reads as a marker text, so a comparison fails with a readable message.
  std::string partText() { return readWholeFile(part).value_or("<none>"); }

  // The order matters: part is built from home, so home must be declared first. The workers come
  // before everything else and are destroyed last.
  test::IpFon workers;
  test::TempHome home;
  test::TestMainLoop loop;
  // The size is 1052897 bytes, 4321 past one MiB.
  const std::string whole = test::pseudoRandomBytes(1'048'576 + 4321);
  const std::filesystem::path part = home.data() / "dl" / "file.bin.part";
};

TEST_F(Download, ResumesFromThePartialFileWithARange) {
  HttpTestServer server([&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, whole); });
  writeFile(part, whole.substr(0, 1000));
  DownloadJob j = job(server.url("/f.bin"));
  std::int64_t completed = -1;
  // The hook gets the size of the whole file, 1052897, and not the 1051897 bytes fetched by this
  // attempt. What it returns becomes the result of the attempt.
  j.complete = [&](const std::filesystem::path& p, std::int64_t size) {
    EXPECT_EQ(p, part);
    completed = size;
    return DownloadResult(size);
  };
  DownloadResult r = run(std::move(j));

  EXPECT_TRUE(r) << r.error().text;
  EXPECT_EQ(completed, static_cast<std::int64_t>(whole.size()));
  EXPECT_EQ(partText(), whole);
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].header("Range"), "bytes=1000-");
  EXPECT_NE(test::logMatni().find("yuklash: 1000 baytdan davom ettirilmoqda"), std::string::npos);
}

TEST_F(Download, AnswerThatIgnoresOrMisplacesTheRangeRestartsFromZero) {
  // 200 to a range request: emptied, same transfer. 206 from the wrong place: emptied, asked again.
  struct Case {
    const char* name;
    bool misplaced;
    std::size_t requests;
    const char* line;
  };
  for (const Case& c : {Case{"ignored", false, 1, "server Range'ni qoʻllamadi"},
                        Case{"misplaced", true, 2, "server boshqa joydan yubordi"}}) {
    std::filesystem::remove(part);
    // Each case starts with a fresh log, so the line it looks for must come from its own run.
    std::filesystem::remove(Yollar::log());
    HttpTestServer server([&](const HttpTestRequest& r) {
      // The request asks for bytes from 5000 on and the answer claims to start at 0. Appending it
      // would put the first 100 bytes in the wrong place. The repeated request carries no range
      // and gets the whole body.
      if (c.misplaced && r.header("Range")) {
        HttpTestResponse res;
        res.status = 206;
        res.headers.emplace_back("Content-Range", "bytes 0-99/" + std::to_string(whole.size()));
        res.pieces.push_back({whole.substr(0, 100)});
        return res;
      }
      return HttpTestResponse::ranged(r, whole, false);
    });
    // Filler that does not match the real content: if any of it survived the restart, the final
    // comparison would fail.
    writeFile(part, std::string(5000, 'x'));
    DownloadResult r = run(job(server.url("/f.bin")));

    EXPECT_TRUE(r) << c.name;
    EXPECT_EQ(partText(), whole) << c.name;
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), c.requests) << c.name;
    EXPECT_EQ(reqs.front().header("Range"), "bytes=5000-") << c.name;
    // In the ignored case the only request is both first and last and rightly has a range, so this
    // condition applies to the misplaced case alone.
    EXPECT_FALSE(reqs.back().header("Range") && c.misplaced) << c.name;
    EXPECT_NE(test::logMatni().find(c.line), std::string::npos) << c.name;
  }
}

// Even a 416, which refuses the range itself, must leave the 777 bytes as they were. The error
// carries the status both as a number and in its text.
TEST_F(Download, FailingStatusesKeepThePartialFile) {
  for (int status : {404, 416, 500}) {
    HttpTestServer server([&](const HttpTestRequest&) { return HttpTestResponse::text(status, "yoʻq"); });
    writeFile(part, whole.substr(0, 777));
    DownloadResult r = run(job(server.url("/f.bin")));
    ASSERT_FALSE(r) << status;
    EXPECT_EQ(r.error(),
              (Error<DownloadError>{{.reason = T::httpStatus, .status = status}, "HTTP " + std::to_string(status)}));
    EXPECT_EQ(partText(), whole.substr(0, 777)) << status;
  }
}

TEST_F(Download, ShortBodyIsReportedAndKeptForResuming) {
  // A request without a range gets only the first 300000 bytes, while one with a range gets the
  // rest. The first attempt thus falls short and the second can finish the file.
  HttpTestServer server([&](const HttpTestRequest& r) {
    HttpTestResponse res = HttpTestResponse::text(200, whole.substr(0, 300'000));
    if (r.header("Range")) res = HttpTestResponse::ranged(r, whole);
    return res;
  });
  bool completed = false;
  DownloadJob j = job(server.url("/f.bin"));
  j.complete = [&](const std::filesystem::path&, std::int64_t size) {
    completed = true;
    return DownloadResult(size);
  };
  DownloadResult r = run(j);
  ASSERT_FALSE(r);
  const DownloadError qisqa{.reason = T::shortFile, .present = 300'000, .expected = std::int64_t(whole.size())};
  EXPECT_EQ(r.error(), (Error<DownloadError>{qisqa, "300000 / " + std::to_string(whole.size()) + " bayt"}));
  // The completion hook must not run for a short file, since it would be handed incomplete
  // content.
  EXPECT_FALSE(completed);
  EXPECT_EQ(partText(), whole.substr(0, 300'000));

  r = run(j);
  EXPECT_TRUE(r) << r.error().text;
  EXPECT_EQ(partText(), whole);
}

TEST_F(Download, OverLongBodyStopsAtOnceAndIsDeleted) {
  // The surplus byte comes first; the rest of the body would follow a minute later.
  HttpTestServer server([&](const HttpTestRequest&) {
    HttpTestResponse res;
    // The announced length agrees with the pieces: the whole content plus one byte, then 99999
    // more. The attempt must therefore fail on the expected size, not on a mismatch between header
    // and body.
    res.headers.emplace_back("Content-Length", std::to_string(whole.size() + 100'000));
    res.pieces.push_back({whole + "!"});
    res.pieces.push_back({std::string(100'000 - 1, 'y'), 60});
    return res;
  });
  DownloadResult r = run(job(server.url("/f.bin")));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind.reason, T::tooLong);
  // Surplus bytes cannot be resumed into a good file, so nothing is kept.
  EXPECT_FALSE(std::filesystem::exists(part));
}

TEST_F(Download, AbsurdContentLengthLeavesTheExpectedTotal) {
  // A length that no file could reach on top of the resumed offset is not believed.
  HttpTestServer server([&](const HttpTestRequest&) {
    HttpTestResponse res;
    res.status = 206;
    res.headers.emplace_back("Content-Range", "bytes 1000-" + std::to_string(whole.size() - 1) + "/" +
                                                  std::to_string(whole.size()));
    // Adding the offset of 1000 to the largest 64-bit value would overflow, so the total must stay
    // at the expected 1052897.
    res.headers.emplace_back("Content-Length", std::to_string(std::numeric_limits<std::int64_t>::max()));
    res.pieces.push_back({whole.substr(1000, 5000)});
    // The connection is closed after 5000 bytes of the body, which ends the attempt soon after the
    // samples needed here have been taken.
    res.closeAfter = 5000;
    return res;
  });
  writeFile(part, whole.substr(0, 1000));
  DownloadJob j = job(server.url("/f.bin"));
  // With no interval between samples, even this short transfer reports progress.
  j.progressSeconds = 0;
  Probe p;
  auto d = begin(std::move(j), p);
  ASSERT_TRUE(loop.runUntil([&] { return !p.results.empty(); }));
  ASSERT_FALSE(p.progress.empty());
  for (const auto& [received, total, speed] : p.progress) EXPECT_EQ(total, static_cast<std::int64_t>(whole.size()));
}

TEST_F(Download, CompletePartialFileNeedsNoRequestAndBadSizesStartAfresh) {
  HttpTestServer server([&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, whole); });
  writeFile(part, whole);
  std::int64_t completed = -1;
  DownloadJob j = job(server.url("/f.bin"));
  j.complete = [&](const std::filesystem::path&, std::int64_t size) {
    completed = size;
    // A complete file still goes through the hook, and its refusal must come back unchanged as the
    // result of the attempt.
    return DownloadResult(DownloadError::rejected("sinov"));
  };
  DownloadResult r = run(j);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), DownloadError::rejected("sinov"));
  EXPECT_EQ(completed, static_cast<std::int64_t>(whole.size()));
  EXPECT_TRUE(server.requests().empty());
  EXPECT_NE(test::logMatni().find(".part toʻliq — tarmoqsiz yakunlanmoqda"), std::string::npos);

  // An empty file has nothing to resume, and one eight bytes too long cannot be a prefix of the
  // content. Both must lead to a single request without a range.
  for (const std::string& bad : {std::string(), whole + "ortiqcha"}) {
    writeFile(part, bad);
    // The server is shared by the rounds, so each one is measured against the count before it.
    const std::size_t before = server.requests().size();
    EXPECT_TRUE(run(job(server.url("/f.bin"))));
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), before + 1);
    EXPECT_FALSE(reqs.back().header("Range")) << bad.size();
    EXPECT_EQ(partText(), whole);
  }
}

TEST_F(Download, CancelKeepsTheBytesReportsNothingAndTheNextAttemptResumes) {
  const std::size_t half = 400'000;
  HttpTestServer server([&](const HttpTestRequest& r) {
    // Without a range the server sends 400000 bytes and then pauses for a minute, so the cancel
    // falls at a known offset. The next attempt has a range and gets the rest without a pause.
    if (r.header("Range")) return HttpTestResponse::ranged(r, whole);
    HttpTestResponse res;
    res.headers.emplace_back("Content-Length", std::to_string(whole.size()));
    res.pieces.push_back({whole.substr(0, half)});
    res.pieces.push_back({whole.substr(half), 60});
    return res;
  });
  DownloadJob j = job(server.url("/f.bin"));
  j.progressSeconds = 0;
  Probe p;
  auto d = begin(j, p);
  ASSERT_TRUE(loop.runUntil([&] { return !p.progress.empty() && std::get<0>(p.progress.back()) == half; }));
  d->cancel();
  // Checked right after the cancel, before waiting for the end: the bytes reported as received are
  // already in the file.
  EXPECT_EQ(partText(), whole.substr(0, half));
  ASSERT_TRUE(d->waitEnded(10));
  // A late report would need the loop to run, so it gets the chance before the results are
  // checked.
  loop.runFor(0.1);
  EXPECT_TRUE(p.results.empty());
  EXPECT_NE(test::logMatni().find("yuklash: yuklab olish bekor qilindi (yarim fayl saqlanib qoldi)"), std::string::npos);

  DownloadResult r = run(j);
  EXPECT_TRUE(r) << r.error().text;
  EXPECT_EQ(partText(), whole);
  EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(half) + "-");
}

// Offline, no host can be found: the attempt waits for the network, saying so once, until its
// limit or a cancel.
TEST_F(Download, OfflineAnUnreachableHostIsWaitedForUntilTheLimitOrACancel) {
  DownloadJob j = job(test::unresolvableUrl("/f.bin"));
  j.online = [] { return false; };
  j.retrySeconds = 0.05;
  Probe waiting;
  auto d = begin(j, waiting);
  ASSERT_TRUE(loop.runUntil([&] { return waiting.waits > 0; }));
  // Long enough for several retries at 0.05 s apart, and the waiting notice must still have come
  // just once.
  loop.runFor(0.3);
  EXPECT_EQ(waiting.waits, 1) << "said once, while the retries go on";
  EXPECT_TRUE(waiting.results.empty());
  d->cancel();
  EXPECT_TRUE(d->waitEnded(5));
  loop.runFor(0.05);
  EXPECT_TRUE(waiting.results.empty());

  // The earlier download works on its own copy of the job, so this limit affects only the next
  // attempt.
  j.totalSeconds = 0.3;
  DownloadResult r = run(j);
  ASSERT_FALSE(r);
  // When the limit runs out, the error names the failure that kept the attempt waiting, here the
  // unresolved name.
  EXPECT_EQ(r.error().kind, (DownloadError{.reason = T::network, .network = HttpError::resolve}));
  EXPECT_FALSE(r.error().text.empty());
  EXPECT_NE(test::logMatni().find("yuklash: tarmoq xatosi — "), std::string::npos);
}

// A port that refuses is an answer: the first refusal ends the attempt without a word of waiting,
// whatever the presence check would say, and it is not asked. A name that does not resolve ends
// it at once online; offline it is waited for, and the first failure once the network is back
// ends it.
TEST_F(Download, ARefusalEndsTheAttemptAtOnceAndAnUnknownNameDoesOnline) {
  const struct {
    std::string url;
    HttpError error;
    std::string text;
    bool waitedForOffline;
  } cases[] = {
      {test::closedPortUrl("/f.bin"), HttpError::connect,
       "Serverga ulanib boʻlmadi. Internetni tekshirib, qayta urinib koʻring.", false},
      {test::unresolvableUrl("/f.bin"), HttpError::resolve, "Server topilmadi. Internetni tekshirib, qayta urinib koʻring.",
       true},
  };
  for (const auto& c : cases) {
    // With 0 the presence check says online at its first call. With 3 it says offline three times
    // and online at the fourth, so the unknown name is expected to lead to 1 and 4 calls, with no
    // notice and one notice.
    for (int offlineFailures : {0, 3}) {
      SCOPED_TRACE(c.url + ", offline for " + std::to_string(offlineFailures));
      DownloadJob j = job(c.url);
      j.retrySeconds = 0.01;
      // The job is copied when the attempt starts, so the counter is shared by pointer for the
      // test to read the calls made through the copy.
      auto asked = std::make_shared<std::atomic<int>>(0);
      j.online = [asked, offlineFailures] { return ++*asked > offlineFailures; };
      Probe p;
      auto d = begin(j, p);
      ASSERT_TRUE(loop.runUntil([&] { return !p.results.empty(); }));
      // A refused connection must not consult the presence check at all, so its count stays 0 in
      // both rounds.
      EXPECT_EQ(*asked, c.waitedForOffline ? offlineFailures + 1 : 0);
      EXPECT_EQ(p.waits, c.waitedForOffline && offlineFailures > 0 ? 1 : 0);
      ASSERT_FALSE(p.results[0]);
      EXPECT_EQ(p.results[0].error().kind, (DownloadError{.reason = T::network, .network = c.error}));
      EXPECT_EQ(networkErrorText(c.error), c.text);
      EXPECT_TRUE(d->waitEnded(5));
    }
  }
}

// A partial file that cannot be opened (a folder in its place) ends the attempt before the
// network with the system's words, and the log names the file.
TEST_F(Download, APartialFileThatCannotBeOpenedFailsWithTheSystemsWords) {
  // The address is a closed port, so if the network were tried first the reason would be network
  // and not writeFailed.
  std::filesystem::create_directories(part);
  const DownloadResult r = run(job(test::closedPortUrl("/f.bin")));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind.reason, T::writeFailed);
  EXPECT_EQ(r.error().text, "Is a directory");
  EXPECT_NE(test::logMatni().find("yuklash: 'file.bin.part' ochilmadi: Is a directory"), std::string::npos)
      << test::logMatni();
}

// The network presence, the clock and the worker come from the caller: none has a default.
TEST_F(Download, AJobMissingItsSeamsIsRefused) {
  try {
    // The constructor itself must throw, before any start, and name all the empty places in one
    // message. The expected size and the completion hook are not among them.
    ResumableDownload d{DownloadJob{}};
    ADD_FAILURE() << "an empty job was taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "DownloadJob: boʻsh joylar: url, partFile, online, clock, fon");
  }
}

TEST_F(Download, ProgressIsSampledAndCountsOnlyThisAttemptsBytes) {
  const std::size_t offset = 700'000;
  HttpTestServer server([&](const HttpTestRequest& r) {
    HttpTestResponse res = HttpTestResponse::ranged(r, whole);
    // Copied out before the pieces are cleared, since the text belongs to the piece being removed.
    const std::string rest = res.pieces.front().data;
    res.pieces.clear();
    // The remaining 352897 bytes become 18 pieces sent 0.05 s apart. The transfer lasts about 0.9
    // s, long enough for samples taken every 0.4 s.
    for (std::size_t at = 0; at < rest.size(); at += 20'000) res.pieces.push_back({rest.substr(at, 20'000), 0.05});
    return res;
  });
  writeFile(part, whole.substr(0, offset));
  Probe p;
  // Taken before the start, so the measured time covers the whole attempt and the limit on the
  // number of samples is not too tight.
  const auto t0 = std::chrono::steady_clock::now();
  auto d = begin(job(server.url("/f.bin")), p);
  ASSERT_TRUE(loop.runUntil([&] { return !p.results.empty(); }));
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  ASSERT_FALSE(p.progress.empty());
  // For a run of 0.9 s this allows 3.25, so at most three samples.
  EXPECT_LE(static_cast<double>(p.progress.size()), elapsed / 0.4 + 1);
  auto [received, total, speed] = p.progress.front();
  EXPECT_EQ(total, static_cast<std::int64_t>(whole.size()));
  // The received count includes the 700000 bytes already on disk, while the speed below must leave
  // them out. At 860000 received the limit is 160000 / 0.4 = 400000 bytes per second; counting the
  // old bytes at 0.4 s would give 2150000.
  EXPECT_GT(received, static_cast<std::int64_t>(offset));
  // The first sample comes at least 0.4 s in, so its speed is at most the new bytes over 0.4 s.
  EXPECT_LE(speed, static_cast<double>(received - static_cast<std::int64_t>(offset)) / 0.4);
  // Each sample must show more bytes than the one before, so a repeated or reordered report fails
  // here.
  for (std::size_t i = 1; i < p.progress.size(); ++i)
    EXPECT_GT(std::get<0>(p.progress[i]), std::get<0>(p.progress[i - 1]));
}

}  // namespace
}  // namespace zarvo
