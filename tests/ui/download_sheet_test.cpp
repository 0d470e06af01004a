// The download sheet under the offscreen platform, over the real speech-model and translation-model
// downloads against the loopback HTTP server and a closed port on 127.0.0.1.
#include "ui/yuklash/download_sheet.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "accessible_names.h"
#include "core/atomic_file.h"
#include "core/yollar.h"
#include "model/model_downloader.h"
#include "support/http_test_server.h"
#include "support/tar_yasovchi.h"
#include "support/tarjima_modeli.h"
#include "support/temp_home.h"
#include "support/test_bytes.h"
#include "support/test_main_loop.h"
#include "support/ip_fon.h"
#include "translation/tarjima_model.h"
#include "translation/tarjima_model_yuklash.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;

// Expected below every failed speech attempt here, and still expected after a retry has begun
// connecting, because the note is not reset together with the red status line.
const QString kFailureNote = "Yuklangan qism saqlanib qoldi — qayta urinilganda oʻsha joydan davom etadi.";
const QString kWaiting = "Internet kutilmoqda — ulanish tiklangach, yuklab olish oʻzi davom etadi.";
const QColor kRed(0xD7, 0x26, 0x1E);

// Holds an attempt in its connecting state: the tests that serve this still read "Ulanmoqda…"
// after the server has received the request.
HttpTestResponse stall() {
  HttpTestResponse r;
  r.stall = true;
  return r;
}

// The file's first `upTo` bytes in pieces a tenth of a second apart, then a minute of silence.
HttpTestResponse trickle(const HttpTestRequest& r, const std::string& body, std::size_t upTo, bool chunked = false) {
  // What gets cut up is the first piece ranged() prepared for this request, so `upTo` counts from
  // the start of the answered range, which is the start of the file only when the request asks for
  // all of it.
  HttpTestResponse res = HttpTestResponse::ranged(r, body);
  const std::string rest = res.pieces.front().data;
  res.pieces.clear();
  res.chunked = chunked;
  if (chunked) res.headers.clear();
  // With `upTo` at 750'000 this makes fifteen pieces, about a second and a half of visible
  // progress. The inner min keeps the last piece from passing `upTo`: 120'000 gives 50'000, 50'000
  // and 20'000.
  for (std::size_t at = 0; at < upTo && at < rest.size(); at += 50'000)
    res.pieces.push_back({rest.substr(at, std::min<std::size_t>(50'000, upTo - at)), 0.1});
  // substr() throws when its start lies past the end, so the start is capped at the size; a short
  // body then yields an empty last piece.
  res.pieces.push_back({rest.substr(std::min(upTo, rest.size())), 60});
  return res;
}

// A copy of the window's state at one moment. It does not follow later changes, so a test takes a
// new one after each step that should alter the window.
struct Shown {
  bool visible;
  QString status;
  bool red;
  QString note;
  QString button;
  bool buttonEnabled;
  // True when the bar's maximum is 0, which Qt draws as a busy indicator while the minimum is 0
  // too.
  bool indeterminate;
  bool failed;
};

class SheetTest : public ::testing::Test {
 protected:
  // The C locale writes a decimal point, yet the expected texts have a comma ("1,5 MB"), so the
  // sheet's number format is shown not to depend on the machine's locale.
  SheetTest() { QLocale::setDefault(QLocale::c()); }

  template <typename T>
  static T* child(const DownloadSheet& w, const char* name) {
    // Looks up by object name and type together. The result is null before the window exists or
    // when either differs; shown() dereferences it unchecked, so it needs a sheet that has been
    // shown.
    return w.window() ? w.window()->findChild<T*>(name) : nullptr;
  }

  static Shown shown(const DownloadSheet& w) {
    auto* status = child<QLabel>(w, "statusLabel");
    auto* button = child<QPushButton>(w, "actionButton");
    return Shown{w.window()->isVisible(),
                 status->text(),
                 status->palette().color(QPalette::WindowText) == kRed,
                 child<QLabel>(w, "noteLabel")->text(),
                 button->text(),
                 button->isEnabled(),
                 child<QProgressBar>(w, "bar")->maximum() == 0,
                 w.failed()};
  }

  // Whether the status line shows its whole text inside its frame, clear of every shown button.
  static bool statusWhole(const DownloadSheet& w) {
    auto* status = child<QLabel>(w, "statusLabel");
    const QRect frame = status->geometry();
    // Measures the text the way the label lays it out: a wrapping label may grow downwards, one
    // without wrapping must fit its single line.
    const int flags = status->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
    // The width offered is the frame's own and the height is far more than needed, so the result
    // tells how tall the text wants to be. A word too long to wrap comes out wider than the frame
    // and fails on width.
    const QRect need = status->fontMetrics().boundingRect(QRect(0, 0, frame.width(), 10'000), flags, status->text());
    if (need.width() > frame.width() || need.height() > frame.height()) return false;
    // Hidden buttons may share the label's space. geometry() is relative to the parent, so the
    // comparison holds for labels and buttons placed directly in the window.
    for (auto* b : w.window()->findChildren<QPushButton*>())
      if (b->isVisible() && b->geometry().intersects(frame)) return false;
    return QRect(QPoint(), w.window()->size()).contains(frame);
  }

  // Lets the main queue and Qt's events run until cond holds.
  bool wait(const std::function<bool()>& cond) {
    // Qt's events are handled inside the polled condition, so timers and posted events have taken
    // effect before each look at `cond`.
    return loop.runUntil([&] {
      QApplication::processEvents();
      return cond();
    }, 20);
  }

  // How the user asks the sheet to stop: its button, Escape, or the window manager's close.
  enum class Via { button, escape, close };

  // Asks the sheet to stop and answers the confirmation that follows with `answer`.
  void pressAndAnswer(DownloadSheet& w, const QString& answer, Via via = Via::button) {
    // The answer has to be arranged before the press, because the press does not return until the
    // confirmation closes. The timer fires inside the box's own event loop; being a local, it
    // would be gone too early if the box did not block.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // The box may not be up at the first ticks; the timer keeps trying until it is.
      if (!box) return;
      // Stopped before answering, so one press answers one box.
      poll.stop();
      // Texts are copied out before the click below, which closes the box.
      alertText = box->text();
      alertInfo = box->informativeText();
      alertButtons.clear();
      for (auto* b : box->buttons()) alertButtons << b->text();
      alertDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
      // Matched by label. An answer that no button carries leaves the box open and the press
      // waiting, so `answer` must be spelled exactly as on the button.
      for (auto* b : box->buttons())
        if (b->text() == answer) b->click();
    });
    poll.start();
    // Cleared before the press, so text left by an earlier confirmation cannot satisfy a check
    // when no question appears this time.
    alertText.clear();
    switch (via) {
      case Via::button: child<QPushButton>(w, "actionButton")->click(); break;
      case Via::escape: QTest::keyClick(w.window(), Qt::Key_Escape); break;
      case Via::close: w.window()->close(); break;
    }
  }

  // The sheet is the active window and its main button has the keyboard.
  static void expectKeyboardOnTheButton(const DownloadSheet& w) {
    // The offscreen platform does not activate a window shown again; a desktop does.
    QApplication::setActiveWindow(w.window());
    // Key events are sent to QApplication::focusWidget(), which is null while no window of the
    // application is active, so activation comes first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window()));
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(w, "actionButton"));
  }

  static void picture(const DownloadSheet& w, const char* name) {
    // Only the saving is checked, not the pixels. The target directory must exist already, since
    // save() does not create it.
    EXPECT_TRUE(w.window()->grab().save(QString(ZARVO_ARTEFAKTLAR) + "/" + name));
  }

  // Declared first: its threads are joined after the sheets (and their attempts) are gone.
  test::IpFon workers;
  test::TempHome home;
  test::TestMainLoop loop;
  HttpTestServer server;
  // One entry for each onEnd call, in order, so comparing the whole vector checks how often a
  // sheet ended as well as how.
  std::vector<bool> ends;
  QString alertText, alertInfo, alertDefault;
  QStringList alertButtons;
};

class SpeechSheet : public SheetTest {
 protected:
  SpeechSheet() {
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and closed before the next line hashes the file. The base class is built first, which is why
    // `home` is usable here.
    std::ofstream(home.path() / "probe", std::ios::binary) << model;
    digest = ModelTanlov::faylSha256(home.path() / "probe").value();
  }

  // Returns the settings by value: a test changes the one field it is about, such as the address
  // or the online check, and passes the result to sheet().
  ModelDownloader::Qismlari manba(const HttpTestServer& s) {
    ModelDownloader::Qismlari m;
    m.model = MalumModel{"ggml-rurizide.bin", static_cast<std::int64_t>(model.size()), digest, "test"};
    m.url = s.url("/v1.0/ggml-rurizide.bin");
    m.modelFayl = Yollar::model();
    m.partFayl = part();
    m.fon = workers.fon();
    m.online = [] { return true; };
    m.soat = &Clock::system();
    return m;
  }
  ModelDownloader::Qismlari manba() { return manba(server); }

  // The factory keeps its own copy of the settings and builds a new downloader at each call, so
  // retries and later showings start from the same values. onEnd holds the fixture's pointer, so
  // the sheet must not outlive the fixture.
  std::unique_ptr<DownloadSheet> sheet(ModelDownloader::Qismlari m) {
    auto w = std::make_unique<DownloadSheet>(DownloadSheet::speechModel(m.model.hajm),
                                             [m] { return std::make_unique<ModelDownloader>(m); });
    w->onEnd = [this](bool ok) { ends.push_back(ok); };
    return w;
  }

  static fs::path part() { return Yollar::model().string() + ".part"; }

  // The size is picked up by the expected texts: 1'500'000 bytes read as "1,5 MB", a megabyte
  // being a million bytes.
  const std::string model = test::pseudoRandomBytes(1'500'000);
  std::string digest;
};

TEST_F(SpeechSheet, ConnectingWindowIsFixedAsksBeforeLeavingAndShowStartsNoSecondAttempt) {
  server.setHandler([](const HttpTestRequest&) { return stall(); });
  auto wp = sheet(manba());
  DownloadSheet& w = *wp;
  w.show();
  // Only the server's side is awaited here; the window should already say it is connecting when
  // the request arrives.
  ASSERT_TRUE(server.waitForRequests(1));
  Shown s = shown(w);
  EXPECT_TRUE(s.visible);
  EXPECT_EQ(s.status, "Ulanmoqda…");
  EXPECT_FALSE(s.red);
  EXPECT_EQ(s.button, "Bekor qilish");
  EXPECT_TRUE(s.indeterminate);
  EXPECT_EQ(w.window()->size(), QSize(460, 250));
  EXPECT_EQ(w.window()->windowTitle(), "Zarvo");
  EXPECT_TRUE(w.window()->windowFlags() & Qt::WindowCloseButtonHint);
  expectKeyboardOnTheButton(w);
  EXPECT_EQ(child<QPushButton>(w, "actionButton")->geometry(), QRect(300, 200, 130, 30));
  EXPECT_EQ(child<QLabel>(w, "sarlavha")->geometry(), QRect(20, 86, 420, 22));
  EXPECT_EQ(child<QProgressBar>(w, "bar")->geometry(), QRect(30, 154, 400, 12));

  // Escape and the window manager's close are "Bekor qilish", confirmation and all.
  for (Via via : {Via::escape, Via::close}) {
    pressAndAnswer(w, "Davom ettirish", via);
    EXPECT_EQ(alertText, "Yuklab olish toʻxtatilsinmi?");
    EXPECT_TRUE(w.window()->isVisible());
  }
  EXPECT_TRUE(ends.empty());
  w.show();
  // Time for a second request to reach the server if showing a window that is already downloading
  // had started one.
  loop.runFor(0.3);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(shown(w).button, "Bekor qilish");
}

TEST_F(SpeechSheet, ProgressLineThenContinueOrStopAfterConfirmation) {
  server.setHandler([&](const HttpTestRequest& r) { return trickle(r, model, 750'000); });
  auto wp = sheet(manba());
  DownloadSheet& w = *wp;
  w.show();
  auto* bar = child<QProgressBar>(w, "bar");
  // The maximum is 0 while connecting, so a positive one means that the first progress report with
  // a total has been shown.
  ASSERT_TRUE(loop.runUntil([&] { return bar->maximum() > 0; }));
  // The leading "0," is certain because at most 750'000 of the 1'500'000 bytes arrive before the
  // server falls silent. The speed varies from run to run, so only its form is matched.
  const QRegularExpression line(QStringLiteral("^0,\\d\\d MB / 1,5 MB  \u00B7  \\d+,\\d+ MB/s$"));
  EXPECT_TRUE(line.match(shown(w).status).hasMatch()) << shown(w).status.toStdString();
  // The note names the size the progress line counts to.
  EXPECT_TRUE(shown(w).note.contains(QStringLiteral("Model ~1,5 MB — "))) << shown(w).note.toStdString();
  EXPECT_GT(bar->value(), 0);
  EXPECT_LT(bar->value(), bar->maximum());
  EXPECT_EQ(test::unnamedControls(w.window()), "") << "while the download runs";

  pressAndAnswer(w, "Davom ettirish");
  EXPECT_EQ(alertText, "Yuklab olish toʻxtatilsinmi?");
  EXPECT_EQ(alertInfo,
            "Modelsiz diktovka ishlamaydi. Yuklangan qism saqlanadi — keyinroq Zarvo menyusidagi «Diktovka» bandi yoki "
            "diktovka tugmasi bilan davom ettirishingiz mumkin.");
  EXPECT_EQ(alertButtons, QStringList({"Davom ettirish", "Toʻxtatish"}));
  EXPECT_EQ(alertDefault, "Davom ettirish");
  EXPECT_TRUE(shown(w).visible);
  EXPECT_EQ(shown(w).button, "Bekor qilish");

  pressAndAnswer(w, "Toʻxtatish");
  Shown s = shown(w);
  EXPECT_FALSE(s.visible);
  EXPECT_FALSE(s.failed);
  // Two presses, one entry: answering "Davom ettirish" ends nothing.
  EXPECT_EQ(ends, std::vector<bool>{false});
  const auto kept = fs::file_size(part());
  EXPECT_GT(kept, 0u);
  // Long enough for several more pieces at a tenth of a second each; a stopped attempt that still
  // wrote would change the size.
  loop.runFor(0.5);
  EXPECT_EQ(fs::file_size(part()), kept);

  server.setHandler([](const HttpTestRequest&) { return stall(); });
  w.show();
  ASSERT_TRUE(server.waitForRequests(2));
  // Resuming asks from the first byte not yet held: with 300'000 bytes kept, offsets 0 to 299'999
  // are on disk and the header reads "bytes=300000-".
  EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(kept) + "-");
  s = shown(w);
  EXPECT_EQ(s.status, "Ulanmoqda…");
  EXPECT_TRUE(s.indeterminate);
}

TEST_F(SpeechSheet, FailureStaysOnScreenUntilRetried) {
  std::string damaged = model;
  // One flipped bit leaves the size right, so the digest is what tells this file from the real
  // one.
  damaged[100] ^= 1;
  const std::pair<std::function<HttpTestResponse(const HttpTestRequest&)>, std::string> cases[] = {
      {[](const HttpTestRequest&) { return HttpTestResponse::text(404, "yoʻq"); },
       "Server javob bermadi (kod 404). Internetni tekshirib, qayta urinib koʻring."},
      {[&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, damaged); },
       "Yuklangan fayl buzilgan — qayta urinib koʻring (boshidan yuklanadi)."},
  };
  for (const auto& [serve, text] : cases) {
    // A server for each case, so its request count starts at zero and the second request further
    // down can only be the retry.
    HttpTestServer own(serve);
    auto wp = sheet(manba(own));
    DownloadSheet& w = *wp;
    w.show();
    ASSERT_TRUE(loop.runUntil([&] { return w.failed(); })) << text;
    Shown s = shown(w);
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(s.status.toStdString(), text);
    EXPECT_TRUE(statusWhole(w)) << text;
    EXPECT_TRUE(s.red) << text;
    EXPECT_EQ(s.note, kFailureNote);
    if (text.find("404") != std::string::npos) picture(w, "nutq_modeli_404_offscreen.png");
    EXPECT_EQ(s.button, "Qayta urinish");
    EXPECT_FALSE(s.indeterminate);

    // Return on the button, which has kept the keyboard, retries.
    expectKeyboardOnTheButton(w);
    // Swapped before the key press, so the retry meets the stalling answer and stays in the
    // connecting state for the checks.
    own.setHandler([](const HttpTestRequest&) { return stall(); });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(own.waitForRequests(2)) << text;
    s = shown(w);
    EXPECT_EQ(s.status, "Ulanmoqda…");
    EXPECT_FALSE(s.red);
    EXPECT_EQ(s.note, kFailureNote);
    EXPECT_EQ(s.button, "Bekor qilish");
    EXPECT_FALSE(s.failed);
    // The sheet and its attempt go before the partial file is removed, so that the next case
    // starts with no bytes left over from this one.
    wp.reset();
    fs::remove(part());
  }
}

// Escape and the window manager's close leave a failed window at once, without a retry; the next
// showing starts a fresh attempt.
TEST_F(SpeechSheet, EscapeAndCloseLeaveAFailedWindow) {
  server.setHandler([](const HttpTestRequest&) { return HttpTestResponse::text(404, "yoʻq"); });
  auto wp = sheet(manba());
  DownloadSheet& w = *wp;
  for (Via via : {Via::escape, Via::close}) {
    // The same sheet serves both rounds, so the count is 0 in the first and 1 in the second.
    // Exactly one more request means that showing started an attempt and leaving did not.
    const std::size_t oldin = server.requests().size();
    w.show();
    ASSERT_TRUE(loop.runUntil([&] { return w.failed(); }));
    if (via == Via::escape) QTest::keyClick(w.window(), Qt::Key_Escape);
    else w.window()->close();
    EXPECT_FALSE(w.window()->isVisible());
    // A retry set off by leaving would reach the server within this time.
    loop.runFor(0.2);
    EXPECT_EQ(server.requests().size(), oldin + 1);
  }
  EXPECT_EQ(ends, (std::vector<bool>{false, false}));
}

TEST_F(SpeechSheet, SuccessHidesTheWindowAndEndsOnceWithTrue) {
  server.setHandler([&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, model); });
  auto wp = sheet(manba());
  DownloadSheet& w = *wp;
  w.show();
  ASSERT_TRUE(loop.runUntil([&] { return !ends.empty(); }));
  // Keeps the loop running after the first end, so a repeated onEnd would appear as a second
  // entry.
  loop.runFor(0.1);
  EXPECT_EQ(ends, std::vector<bool>{true});
  Shown s = shown(w);
  EXPECT_FALSE(s.visible);
  EXPECT_EQ(s.status, "Tayyor!");
  EXPECT_EQ(child<QProgressBar>(w, "bar")->value(), child<QProgressBar>(w, "bar")->maximum());
  EXPECT_EQ(readWholeFile(Yollar::model()), model);
}

TEST_F(SpeechSheet, TheDigestCheckShowsItsOwnLineNotAFrozenBar) {
  server.setHandler([&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, model); });
  struct Gate {
    std::atomic<bool> open{false};
    ~Gate() { open = true; }
  } gate;
  ModelDownloader::Qismlari m = manba();
  // Holds the digest check until the test opens the gate, so its line can be seen, then computes
  // the real digest so that the attempt still succeeds. It has to run off the main loop: waiting
  // there would keep the test from ever opening the gate.
  m.sha256 = [&gate](const fs::path& p) {
    while (!gate.open) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ModelTanlov::faylSha256(p);
  };
  auto wp = sheet(m);
  DownloadSheet& w = *wp;
  w.show();
  ASSERT_TRUE(loop.runUntil([&] { return shown(w).status == "Tekshirilmoqda…"; }));
  Shown s = shown(w);
  EXPECT_TRUE(s.visible);
  EXPECT_TRUE(s.indeterminate);
  EXPECT_EQ(s.button, "Bekor qilish");
  EXPECT_TRUE(s.buttonEnabled);
  gate.open = true;
  ASSERT_TRUE(loop.runUntil([&] { return !ends.empty(); }));
  EXPECT_EQ(shown(w).status, "Tayyor!");
}

// A download that reports bytes but no total (the speech model's downloader always knows its size:
// a zero size is refused as an empty seam).
class NomalumHajm final : public Downloader {
 public:
  // Reports once, from inside start(), and then neither finishes nor fails, so the window stays in
  // the state that this single report produces.
  void start(Events e) override { e.progress(750'000, 0, 100'000); }
  bool cancel() override { return true; }
};

TEST_F(SpeechSheet, UnknownTotalLeavesTheBarAtZero) {
  DownloadSheet w(DownloadSheet::speechModel(0), [] { return std::make_unique<NomalumHajm>(); });
  w.show();
  auto* bar = child<QProgressBar>(w, "bar");
  // A positive maximum shows that the bar has left the busy state; with no total to measure
  // against, its value must then stay 0 even though 750'000 bytes were reported.
  ASSERT_TRUE(loop.runUntil([&] { return bar->maximum() > 0; }));
  EXPECT_EQ(bar->value(), 0);
  EXPECT_TRUE(shown(w).status.contains(" / 0 MB  \u00B7  "));
}

TEST_F(SpeechSheet, ABuildWithoutADigestSaysSoAndAsksNothingOfTheNetwork) {
  auto m = manba();
  // The missing digest is the only thing changed: the server is reachable and the address valid,
  // so an empty request list at the end shows that the sheet did not try.
  m.model.sha256.clear();
  auto wp = sheet(m);
  DownloadSheet& w = *wp;
  // The first round leaves by Return on "Yopish", the second by closing the window. Showing again
  // must bring back the same message, and each leaving adds one false to `ends`.
  for (int round = 0; round < 2; ++round) {
    w.show();
    loop.runFor(0.2);
    Shown s = shown(w);
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(child<QLabel>(w, "sarlavha")->text(), "Til modelini qoʻlda oʻrnating");
    EXPECT_EQ(s.status, "Zarvoning bu nusxasi modelni internetdan yuklab ololmaydi.");
    EXPECT_TRUE(s.red);
    EXPECT_EQ(s.note.toStdString(), "ggml-rurizide.bin faylini (1,5 MB) " +
                                        Yollar::foydalanuvchiModellari().string() + " papkasiga qoʻlda koʻchiring.");
    EXPECT_EQ(s.button, "Yopish");
    EXPECT_TRUE(child<QProgressBar>(w, "bar")->isHidden());
    if (round == 0) picture(w, "nutq_modeli_sha256siz_offscreen.png");
    expectKeyboardOnTheButton(w);
    if (round == 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else w.window()->close();
    EXPECT_FALSE(w.window()->isVisible());
  }
  EXPECT_EQ(ends, (std::vector<bool>{false, false}));
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(fs::exists(part()));
}

// Offline, the window says it waits for the network and can be stopped.
TEST_F(SpeechSheet, OfflineTheHostIsWaitedForInWordsAndCanBeStopped) {
  auto m = manba();
  m.url = test::unresolvableUrl("/v1.0/ggml-rurizide.bin");
  m.online = [] { return false; };
  auto wp = sheet(m);
  DownloadSheet& w = *wp;
  w.show();
  ASSERT_TRUE(loop.runUntil([&] { return shown(w).status == kWaiting; }));
  Shown s = shown(w);
  EXPECT_FALSE(s.red);
  EXPECT_FALSE(s.indeterminate) << "nothing moves while nothing arrives";
  EXPECT_EQ(s.button, "Bekor qilish");
  EXPECT_TRUE(s.buttonEnabled);
  picture(w, "nutq_modeli_tarmoq_kutilmoqda_offscreen.png");

  pressAndAnswer(w, "Toʻxtatish");
  EXPECT_FALSE(w.window()->isVisible());
  EXPECT_EQ(ends, std::vector<bool>{false});
}

// Online, a server that refuses or whose name does not resolve is a failure with its own words and
// the retry, not a wait for the network.
TEST_F(SpeechSheet, OnlineAnUnreachableServerFailsWithItsWordsAndTheRetry) {
  // The settings say online in both cases, so the reason for the failure picks the words: a
  // refused connection and a name that does not resolve read differently.
  const std::pair<std::string, QString> cases[] = {
      {test::closedPortUrl("/v1.0/ggml-rurizide.bin"),
       "Serverga ulanib boʻlmadi. Internetni tekshirib, qayta urinib koʻring."},
      {test::unresolvableUrl("/v1.0/ggml-rurizide.bin"), "Server topilmadi. Internetni tekshirib, qayta urinib koʻring."},
  };
  for (const auto& [url, text] : cases) {
    auto m = manba();
    m.url = url;
    auto wp = sheet(m);
    DownloadSheet& w = *wp;
    w.show();
    ASSERT_TRUE(loop.runUntil([&] { return w.failed(); })) << url << ": " << shown(w).status.toStdString();
    Shown s = shown(w);
    EXPECT_EQ(s.status, text);
    EXPECT_TRUE(s.red);
    EXPECT_TRUE(statusWhole(w));
    EXPECT_EQ(s.note, kFailureNote);
    EXPECT_EQ(s.button, "Qayta urinish");
    EXPECT_EQ(test::unnamedControls(w.window()), "");
    // Of the two addresses only the closed port's contains the loopback address, so this picks
    // that case for the picture.
    if (url.find("127.0.0.1") != std::string::npos) picture(w, "nutq_modeli_ulanib_bolmadi_offscreen.png");
  }
}

class TranslationSheet : public SheetTest {
 protected:
  TranslationSheet() {
    // The sheet is modal to its parent window, so the tests give it a real, visible one.
    parent.resize(900, 640);
    parent.show();
  }

  // The free-space test is replaced by one that agrees to everything, so the result does not
  // depend on the disk of the machine running the tests. As with the speech settings, the caller
  // may alter the returned copy.
  TarjimaModelYuklash::Qismlari sozlama(std::string url) {
    TarjimaModelYuklash::Qismlari s;
    s.url = std::move(url);
    s.qollab = qollab.path();
    s.papka = qollab.path() / "tarjima-model-33b";
    s.eskiPapka = qollab.path() / "tarjima-model";
    s.taxminiyBayt = 1'000'000;
    s.kerakliJoy = 1;
    s.joyBormi = [](const fs::path&, std::int64_t) { return true; };
    s.fon = workers.fon();
    s.soat = &Clock::system();
    s.tarmoqBormi = [] { return true; };
    return s;
  }

  // The settings are copied into the factory, so a retry builds its attempt from the same values.
  // find() and status() dereference `sheet`, so one of the begin() overloads must have run first.
  void begin(TarjimaModelYuklash::Qismlari s) {
    sheet = std::make_unique<DownloadSheet>(DownloadSheet::translationModel(),
                                            [s] { return std::make_unique<TarjimaModelYuklash>(s); });
    sheet->onEnd = [this](bool ok) { ends.push_back(ok); };
    sheet->show(&parent);
  }
  void begin() { begin(sozlama(server.url("/m.tar.gz"))); }

  template <typename T>
  T* find(const char* name) {
    return child<T>(*sheet, name);
  }
  QString status() { return find<QLabel>("statusLabel")->text(); }

  test::TempDir qollab;
  QWidget parent;
  // Declared last and therefore destroyed first, while the parent widget of its dialog and the
  // directory its attempt writes to still exist.
  std::unique_ptr<DownloadSheet> sheet;
};

TEST_F(TranslationSheet, LayoutAndTextsThenCancelKeepsThePartialFile) {
  const std::string archive = test::pseudoRandomBytes(200'000);
  server.setHandler([&](const HttpTestRequest& r) {
    HttpTestResponse res = HttpTestResponse::ranged(r, archive);
    res.pieces.clear();
    // Four pieces of 10'000 bytes over about half a second, then the other 160'000 a minute later:
    // there is progress to see, but the download cannot finish during the test.
    for (std::size_t i = 0; i < 40'000; i += 10'000) res.pieces.push_back({archive.substr(i, 10'000), 0.15});
    res.pieces.push_back({archive.substr(40'000), 60});
    return res;
  });
  begin();
  QDialog* d = sheet->window();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->windowTitle(), "Tarjima modeli");
  EXPECT_EQ(d->windowModality(), Qt::WindowModal);
  EXPECT_EQ(d->parentWidget(), &parent);
  EXPECT_EQ(d->size(), QSize(460, 210));
  struct Place {
    const char* name;
    QRect rect;
    QString text;
  };
  const std::vector<Place> places = {
      {"sarlavha", {20, 38, 420, 22}, "Tarjima modeli yuklab olinmoqda"},
      {"noteLabel", {30, 70, 400, 34}, "Bu faqat bir marta bajariladi. Model ~3,1 GB. Ulanish uzilsa, oʻsha joydan davom etadi."},
      {"statusLabel", {30, 136, 400, 16}, "Ulanmoqda…"},
  };
  for (const Place& p : places) {
    auto* l = find<QLabel>(p.name);
    ASSERT_TRUE(l) << p.name;
    EXPECT_EQ(l->geometry(), p.rect) << p.name;
    EXPECT_EQ(l->text(), p.text) << p.name;
  }
  EXPECT_EQ(find<QProgressBar>("bar")->geometry(), QRect(30, 118, 400, 12));
  EXPECT_EQ(find<QProgressBar>("bar")->maximum(), 0) << "indeterminate while connecting";
  auto* button = find<QPushButton>("actionButton");
  EXPECT_EQ(button->geometry(), QRect(300, 162, 130, 30));
  EXPECT_EQ(button->text(), "Bekor qilish");
  auto* close = find<QPushButton>("closeButton");
  EXPECT_EQ(close->geometry(), QRect(190, 162, 100, 30));
  EXPECT_EQ(close->text(), "Yopish");
  EXPECT_TRUE(close->isHidden());

  ASSERT_TRUE(wait([&] { return status().contains(" / "); }));
  // The total is the archive's 200'000 bytes, not the 1'000'000 estimated in the settings, so it
  // comes from the server's answer.
  EXPECT_TRUE(status().endsWith(" MB / 0,20 MB")) << status().toStdString();
  EXPECT_GT(find<QProgressBar>("bar")->value(), 0);
  EXPECT_EQ(test::unnamedControls(d), "") << "while the download runs";
  // A plain click is enough: unlike the speech sheet, this one stops without a confirmation, and
  // `ends` is filled by the time the click returns.
  button->click();
  EXPECT_EQ(ends, std::vector<bool>{false});
  EXPECT_FALSE(d->isVisible());
  loop.runFor(0.1);
  EXPECT_GT(fs::file_size(qollab.path() / "tarjima-model.tar.gz.part"), 0u);
}

TEST_F(TranslationSheet, ErrorOffersRetryAndCloseAndARetryCanInstall) {
  server.setHandler([](const HttpTestRequest&) { return HttpTestResponse::text(503, ""); });
  begin();
  ASSERT_TRUE(wait([&] { return find<QPushButton>("closeButton")->isVisible(); }));
  EXPECT_EQ(status(), "Server javob bermadi (kod 503).");
  EXPECT_EQ(find<QLabel>("statusLabel")->palette().color(QPalette::WindowText), kRed);
  EXPECT_EQ(find<QPushButton>("actionButton")->text(), "Qayta urinish");
  EXPECT_NE(find<QProgressBar>("bar")->maximum(), 0);
  // A failure is not an end. onEnd waits until the user leaves the sheet or a retry succeeds.
  EXPECT_TRUE(ends.empty());

  const std::string archive = test::tarGz(test::tarjimaModeliAzolari("m"));
  server.setHandler([&](const HttpTestRequest& r) { return HttpTestResponse::ranged(r, archive); });
  find<QPushButton>("actionButton")->click();
  // Read straight after the click, with no events run in between: the retry resets the window
  // within the click itself.
  EXPECT_EQ(status(), "Ulanmoqda…");
  EXPECT_TRUE(find<QPushButton>("closeButton")->isHidden());
  ASSERT_TRUE(wait([&] { return !ends.empty(); }));
  EXPECT_EQ(ends, std::vector<bool>{true});
  EXPECT_FALSE(sheet->window()->isVisible());
  EXPECT_TRUE(TarjimaModel::tayyormi(qollab.path() / "tarjima-model-33b"));
}

// After a failure the keyboard is on "Qayta urinish"; Escape and the window manager's close leave,
// never through a retry; Tab reaches "Yopish", which Return presses.
TEST_F(TranslationSheet, AFailedSheetIsLeftByEscapeCloseOrReturnOnYopish) {
  server.setHandler([](const HttpTestRequest&) { return HttpTestResponse::text(404, ""); });
  for (Via via : {Via::escape, Via::close, Via::button}) {
    // The first round creates the sheet; later ones show the same one again, which starts a new
    // attempt that has to fail before the close button appears.
    if (!sheet) begin();
    else sheet->show(&parent);
    ASSERT_TRUE(wait([&] { return find<QPushButton>("closeButton")->isVisible(); }));
    expectKeyboardOnTheButton(*sheet);
    // The focus widget is a plain QWidget pointer, so its label is read through the property
    // system instead of a cast.
    EXPECT_EQ(QApplication::focusWidget()->property("text").toString(), "Qayta urinish");
    // Counted after the failure, so this round's own request is included and any increase would be
    // a retry caused by leaving.
    const std::size_t sorovlar = server.requests().size();
    if (via == Via::escape) {
      QTest::keyClick(sheet->window(), Qt::Key_Escape);
    } else if (via == Via::close) {
      sheet->window()->close();
    } else {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      ASSERT_EQ(QApplication::focusWidget(), find<QPushButton>("closeButton"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    EXPECT_FALSE(sheet->window()->isVisible());
    loop.runFor(0.1);
    EXPECT_EQ(server.requests().size(), sorovlar);
  }
  EXPECT_EQ(ends, (std::vector<bool>{false, false, false}));
}

// Offline: the sheet says it waits for the network while the attempt retries; when the attempt's
// limit passes, the failure state offers a retry and the close button. A refused port is an
// answer: it fails at once, offline too.
TEST_F(TranslationSheet, AnUnreachableHostIsWaitedForOnlyOfflineThenFailsWithRetry) {
  auto s = sozlama(test::unresolvableUrl("/m.tar.gz"));
  // A two-second limit, so the waiting state can be seen and still give way to the failure state
  // within the test.
  s.jamiSoniya = 2;
  s.tarmoqBormi = [] { return false; };
  begin(s);
  ASSERT_TRUE(wait([&] { return status() == kWaiting; }));
  EXPECT_NE(find<QProgressBar>("bar")->maximum(), 0) << "nothing moves while nothing arrives";
  EXPECT_EQ(find<QPushButton>("actionButton")->text(), "Bekor qilish");
  EXPECT_TRUE(find<QPushButton>("actionButton")->isEnabled());
  EXPECT_TRUE(find<QPushButton>("closeButton")->isHidden());
  picture(*sheet, "tarjima_modeli_tarmoq_kutilmoqda_offscreen.png");

  ASSERT_TRUE(wait([&] { return sheet->failed(); }));
  EXPECT_EQ(status(), "Server topilmadi. Internetni tekshirib, qayta urinib koʻring.");
  EXPECT_TRUE(statusWhole(*sheet));
  EXPECT_EQ(find<QPushButton>("actionButton")->text(), "Qayta urinish");
  EXPECT_TRUE(find<QPushButton>("closeButton")->isVisible());
  EXPECT_TRUE(ends.empty());
  picture(*sheet, "tarjima_modeli_tarmoq_xatosi_offscreen.png");

  // Waiting, this attempt would last four hours.
  sheet.reset();
  // Fresh settings, so the two-second limit set above no longer applies and a quick failure cannot
  // be the limit running out.
  s = sozlama(test::closedPortUrl("/m.tar.gz"));
  s.tarmoqBormi = [] { return false; };
  begin(s);
  ASSERT_TRUE(loop.runUntil([&] { return sheet->failed(); })) << status().toStdString();
  EXPECT_EQ(status(), "Serverga ulanib boʻlmadi. Internetni tekshirib, qayta urinib koʻring.");
  EXPECT_EQ(find<QPushButton>("actionButton")->text(), "Qayta urinish");
  EXPECT_TRUE(find<QPushButton>("closeButton")->isVisible());
  EXPECT_EQ(test::unnamedControls(sheet->window()), "");
}

}  // namespace
}  // namespace zarvo
