// The download window under the offscreen platform, with the real downloader against the loopback
// HTTP server and a small generated model.
#include "model/model_download_window.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/atomic_file.h"
#include "core/yollar.h"
#include "support/http_test_server.h"
#include "support/test_bytes.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;

// Expected while a failure is shown and also during the retry after it.
const QString kFailureNote = "Yuklangan qism saqlanib qoldi — qayta urinilganda oʻsha joydan davom etadi.";

// Holds a window in its connecting state, for tests that look at it before any data comes.
HttpTestResponse stall() {
  HttpTestResponse r;
  r.stall = true;
  return r;
}

// The file's first `upTo` bytes in pieces a tenth of a second apart, then a minute of silence.
HttpTestResponse trickle(const HttpTestRequest& r, const std::string& model, std::size_t upTo, bool chunked = false) {
  HttpTestResponse res = HttpTestResponse::ranged(r, model);
  const std::string body = res.pieces.front().data;
  res.pieces.clear();
  res.chunked = chunked;
  // Drops the headers of the ranged answer, for the test in which the total has to stay unknown.
  if (chunked) res.headers.clear();
  // With upTo at 750'000 this makes 15 pieces of 50'000 bytes. The min cuts the last one short
  // where upTo is not a multiple of that.
  for (std::size_t at = 0; at < upTo && at < body.size(); at += 50'000)
    res.pieces.push_back({body.substr(at, std::min<std::size_t>(50'000, upTo - at)), 0.1});
  // substr throws when its start lies past the end, so upTo is held to the body's size. A shorter
  // body leaves this piece empty.
  res.pieces.push_back({body.substr(std::min(upTo, body.size())), 60});
  return res;
}

// A copy of what the window shows at one moment, so that several checks speak of the same state.
struct Shown {
  bool visible;
  QString status;
  bool red;
  QString note;
  QString button;
  bool indeterminate;
  bool downloading;
  bool failed;
};

class ModelDownloadWindowTest : public ::testing::Test {
 protected:
  // The C locale fixes the decimal point that the expected texts contain. The model is written to
  // a file because faylSha256 takes a path, and value() throws if the hashing failed.
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    fs::create_directories(home.path());
    std::ofstream(home.path() / "probe", std::ios::binary) << model;
    digest = ModelTanlov::faylSha256(home.path() / "probe").value();
  }

  // Needs the digest from SetUp, so it is called from the test bodies. Tests change the returned
  // copy where they need another address, size or digest function.
  ModelDownloader::Manba manba() {
    ModelDownloader::Manba m;
    m.model = MalumModel{"ggml-rurizide.bin", static_cast<std::int64_t>(model.size()), digest, "test"};
    m.url = server.url("/v1.0/ggml-rurizide.bin");
    m.modelFayl = Yollar::model();
    m.partFayl = part();
    return m;
  }

  static fs::path part() { return Yollar::model().string() + ".part"; }

  // Finds a widget by its object name and type. The result is null when either differs, and
  // callers use it without a test, so these names must stay in step with the window.
  template <typename T>
  static T* child(const ModelDownloadWindow& w, const char* name) {
    return w.window()->findChild<T*>(name);
  }

  // Red is judged by range, not by exact shade: 200, 40, 40 counts, while black fails on red and
  // white on green. A progress bar with a maximum of 0 is Qt's busy indicator, hence
  // indeterminate.
  static Shown shown(const ModelDownloadWindow& w) {
    auto* status = child<QLabel>(w, "statusLabel");
    return Shown{w.window()->isVisible(),
                 status->text(),
                 status->palette().color(QPalette::WindowText).red() > 150 &&
                     status->palette().color(QPalette::WindowText).green() < 100,
                 child<QLabel>(w, "noteLabel")->text(),
                 child<QPushButton>(w, "actionButton")->text(),
                 child<QProgressBar>(w, "bar")->maximum() == 0,
                 w.isDownloading(),
                 w.failed()};
  }

  // Presses the window's button and answers the confirmation that follows with `answer`.
  void pressAndAnswer(ModelDownloadWindow& w, const QString& answer) {
    // The click below does not return until the box is answered, so the answer has to come from a
    // timer that runs inside the box's own event loop. It must be started before the click.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      // Stopped before the button is clicked, so one box is answered once. The texts are copied
      // now, while the box still exists.
      poll.stop();
      alertText = box->text();
      alertInfo = box->informativeText();
      alertButtons.clear();
      for (auto* b : box->buttons()) alertButtons << b->text();
      alertDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
      for (auto* b : box->buttons())
        if (b->text() == answer) b->click();
    });
    poll.start();
    child<QPushButton>(w, "actionButton")->click();
  }

  test::TempHome home;
  test::TestMainLoop loop;
  // Its size is behind the "1.5 MB" in the expected texts. Handlers refer to these bytes, and the
  // server, declared later, is destroyed before them.
  const std::string model = test::pseudoRandomBytes(1'500'000);
  std::string digest;
  HttpTestServer server;
  QString alertText, alertInfo, alertDefault;
  QStringList alertButtons;
};

TEST(ModelDownloadWindowFmt, DecimalMegabytesAndGigabytes) {
  // Set here because this test does not use the fixture and its SetUp.
  QLocale::setDefault(QLocale::c());
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0 MB"},           {12'345, "0.01 MB"},        {750'000, "0.75 MB"},
      {1'500'000, "1.5 MB"}, {823'369'796, "823.4 MB"}, {1'520'000'000, "1.52 GB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(ModelDownloadWindow::fmt(bytes), text) << bytes;
}

TEST_F(ModelDownloadWindowTest, ConnectingWindowIsFixedUnclosableAndShowStartsNoSecondAttempt) {
  server.setHandler([](const HttpTestRequest&) { return stall(); });
  ModelDownloadWindow w(manba());
  w.show();
  // The state is read once the request has reached the server, so the attempt is known to be under
  // way.
  ASSERT_TRUE(server.waitForRequests(1));
  Shown s = shown(w);
  EXPECT_TRUE(s.visible);
  EXPECT_EQ(s.status, "Ulanmoqda…");
  EXPECT_FALSE(s.red);
  EXPECT_EQ(s.button, "Bekor qilish");
  EXPECT_TRUE(s.indeterminate);
  EXPECT_TRUE(s.downloading);
  EXPECT_EQ(w.window()->size(), QSize(460, 250));
  EXPECT_EQ(w.window()->windowTitle(), "Zarvo");
  EXPECT_FALSE(w.window()->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(child<QPushButton>(w, "actionButton")->geometry(), QRect(300, 200, 130, 30));

  // Closing is refused while the download runs.
  w.window()->close();
  EXPECT_TRUE(w.window()->isVisible());
  w.show();
  // Leaves time for a second request to arrive, which the count below would show.
  loop.runFor(0.3);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(shown(w).downloading);
}

TEST_F(ModelDownloadWindowTest, ProgressLineThenContinueOrStopAfterConfirmation) {
  // Half the file and then silence, so the download is still unfinished while the confirmations
  // are answered.
  server.setHandler([&](const HttpTestRequest& r) { return trickle(r, model, 750'000); });
  ModelDownloadWindow w(manba());
  w.show();
  auto* bar = child<QProgressBar>(w, "bar");
  // The maximum is 0 while connecting; a larger one means that progress with a known total has
  // arrived.
  ASSERT_TRUE(loop.runUntil([&] { return bar->maximum() > 0; }));
  // Speed and amount vary from run to run, so the shape is checked. The amount stays below 1 MB
  // because the server pauses at 750'000 bytes.
  const QRegularExpression line(QStringLiteral("^0\\.\\d\\d MB / 1\\.5 MB  \u00B7  \\d+\\.\\d+ MB/s$"));
  EXPECT_TRUE(line.match(shown(w).status).hasMatch()) << shown(w).status.toStdString();
  // The note names the size the progress line counts to.
  EXPECT_TRUE(shown(w).note.contains(QStringLiteral("Model ~1.5 MB — "))) << shown(w).note.toStdString();
  EXPECT_GT(bar->value(), 0);
  EXPECT_LT(bar->value(), bar->maximum());

  pressAndAnswer(w, "Davom ettirish");
  EXPECT_EQ(alertText, "Yuklab olish toʻxtatilsinmi?");
  EXPECT_EQ(alertInfo,
            "Modelsiz diktovka ishlamaydi. Yuklangan qism saqlanadi — keyinroq Zarvo menyusidagi «Diktovka» bandi yoki "
            "diktovka tugmasi bilan davom ettirishingiz mumkin.");
  EXPECT_EQ(alertButtons, QStringList({"Davom ettirish", "Toʻxtatish"}));
  EXPECT_EQ(alertDefault, "Davom ettirish");
  EXPECT_TRUE(shown(w).visible);
  EXPECT_TRUE(shown(w).downloading);

  pressAndAnswer(w, "Toʻxtatish");
  Shown s = shown(w);
  EXPECT_FALSE(s.visible);
  EXPECT_FALSE(s.downloading);
  EXPECT_FALSE(s.failed);
  const auto kept = fs::file_size(part());
  EXPECT_GT(kept, 0u);
  // Pieces come a tenth of a second apart, so a download still running could add to the partial
  // file in this time.
  loop.runFor(0.5);
  EXPECT_EQ(fs::file_size(part()), kept);

  server.setHandler([](const HttpTestRequest&) { return stall(); });
  w.show();
  ASSERT_TRUE(server.waitForRequests(2));
  // Offsets start at 0, so with 250'000 bytes kept the next one needed is at 250'000 and the
  // header is "bytes=250000-".
  EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(kept) + "-");
  s = shown(w);
  EXPECT_EQ(s.status, "Ulanmoqda…");
  EXPECT_TRUE(s.indeterminate);
}

TEST_F(ModelDownloadWindowTest, FailureStaysOnScreenUntilRetried) {
  std::string damaged = model;
  // One flipped bit leaves the size as it was, so the damage shows in the digest alone.
  damaged[100] ^= 1;
  const std::pair<std::function<HttpTestResponse(const HttpTestRequest&)>, std::string> cases[] = {
      {[](const HttpTestRequest&) { return HttpTestResponse::text(404, "yoʻq"); },
       "Server javob bermadi (kod 404). Internetni tekshirib, qayta urinib koʻring."},
      {[&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, damaged); },
       "Yuklangan fayl buzilgan — qayta urinib koʻring (boshidan yuklanadi)."},
  };
  for (const auto& [serve, text] : cases) {
    // A server for each case, so the request counts below start from zero.
    HttpTestServer own(serve);
    auto m = manba();
    m.url = own.url("/v1.0/ggml-rurizide.bin");
    ModelDownloadWindow w(m);
    w.show();
    ASSERT_TRUE(loop.runUntil([&] { return w.failed(); })) << text;
    Shown s = shown(w);
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(s.status.toStdString(), text);
    EXPECT_TRUE(s.red) << text;
    EXPECT_EQ(s.note, kFailureNote);
    EXPECT_EQ(s.button, "Qayta urinish");
    EXPECT_FALSE(s.indeterminate);
    EXPECT_FALSE(s.downloading);

    // Showing a failed window again leaves the failure in place and sends nothing; the retry comes
    // from the button.
    w.show();
    loop.runFor(0.3);
    EXPECT_EQ(own.requests().size(), 1u) << text;
    EXPECT_EQ(shown(w).status.toStdString(), text);

    // Set before the click, so that the retry stays in the connecting state while it is examined.
    own.setHandler([](const HttpTestRequest&) { return stall(); });
    child<QPushButton>(w, "actionButton")->click();
    ASSERT_TRUE(own.waitForRequests(2)) << text;
    s = shown(w);
    EXPECT_EQ(s.status, "Ulanmoqda…");
    EXPECT_FALSE(s.red);
    EXPECT_EQ(s.note, kFailureNote);
    EXPECT_EQ(s.button, "Bekor qilish");
    EXPECT_TRUE(s.downloading);
    EXPECT_FALSE(s.failed);
    // The next case must start without a partial file, or it would resume from this one.
    fs::remove(part());
  }
}

TEST_F(ModelDownloadWindowTest, SuccessClosesTheWindowAndCallsOnReadyOnce) {
  server.setHandler([&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, model); });
  ModelDownloadWindow w(manba());
  int ready = 0;
  w.onReady = [&] { ++ready; };
  w.show();
  ASSERT_TRUE(loop.runUntil([&] { return ready > 0; }));
  // Runs the loop on after the first call, so that a second one would be counted.
  loop.runFor(0.1);
  EXPECT_EQ(ready, 1);
  Shown s = shown(w);
  EXPECT_FALSE(s.visible);
  EXPECT_EQ(s.status, "Tayyor!");
  EXPECT_EQ(child<QProgressBar>(w, "bar")->value(), child<QProgressBar>(w, "bar")->maximum());
  EXPECT_EQ(readWholeFile(Yollar::model()), model);
}

TEST_F(ModelDownloadWindowTest, TheDigestCheckShowsItsOwnLineNotAFrozenBar) {
  server.setHandler([&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, model); });
  // Atomic because the digest function waits on it in another thread while the test's loop runs.
  // The destructor also raises it when an ASSERT leaves the test early.
  struct Ochiq {
    std::atomic<bool> qoyibYubor{false};
    ~Ochiq() { qoyibYubor = true; }
  } tekshiruv;
  ModelDownloader::Manba m = manba();
  // Holds the check open until the flag is raised, then returns the true digest so that the
  // download can succeed.
  m.sha256 = [&tekshiruv](const fs::path& p) {
    while (!tekshiruv.qoyibYubor) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ModelTanlov::faylSha256(p);
  };
  ModelDownloadWindow w(m);
  int ready = 0;
  w.onReady = [&] { ++ready; };
  w.show();
  ASSERT_TRUE(loop.runUntil([&] { return shown(w).status == "Tekshirilmoqda…"; }));
  Shown s = shown(w);
  EXPECT_TRUE(s.visible);
  EXPECT_TRUE(s.indeterminate);
  EXPECT_EQ(s.button, "Bekor qilish");
  tekshiruv.qoyibYubor = true;
  ASSERT_TRUE(loop.runUntil([&] { return ready > 0; }));
  EXPECT_EQ(shown(w).status, "Tayyor!");
}

TEST_F(ModelDownloadWindowTest, UnknownTotalLeavesTheBarAtZero) {
  server.setHandler([&](const HttpTestRequest& r) { return trickle(r, model, 750'000, true); });
  auto m = manba();
  // With the chunked answer as well, neither the model's entry nor the server gives a total.
  m.model.hajm = 0;
  ModelDownloadWindow w(m);
  w.show();
  auto* bar = child<QProgressBar>(w, "bar");
  // A maximum above 0 shows that the connecting state is over; the value then stays at 0, as there
  // is no total to measure against.
  ASSERT_TRUE(loop.runUntil([&] { return bar->maximum() > 0; }));
  EXPECT_EQ(bar->value(), 0);
  EXPECT_TRUE(shown(w).status.contains(" / 0 MB  \u00B7  "));
}

}  // namespace
}  // namespace zarvo
