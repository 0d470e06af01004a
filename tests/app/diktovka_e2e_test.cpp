// Whole dictations through the built application under the test X server and sound server: the hot
// key pressed through XTEST, the recording from the sound server, recognition, the overlay,
// insertion into a focused window and the history.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "app/diktovka_tarixi.h"
#include "app/ilova_jarayoni.h"
#include "core/atomic_file.h"
#include "core/yollar.h"
#include "support/wav_oku.h"
#include "platform/x11/x11_test_clients.h"
#include "support/kutish.h"

namespace zarvo {
namespace {

void xizmatlarBormi() {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
  ASSERT_TRUE(std::getenv("PULSE_SERVER")) << "PULSE_SERVER is not set: run scripts/test";
}

// Waits for the main window, which shows at start when the desktop has no tray (as here).
void asosiyOynaniKut() {
  ASSERT_TRUE(test::waitFor(
      [] {
        auto nomlar = test::oynaNomlari();
        return std::find(nomlar.begin(), nomlar.end(), "Zarvo") != nomlar.end();
      },
      20));
}

// Runs a shell command and gives its standard output.
std::string buyruq(const std::string& matn) {
  std::string out;
  if (FILE* p = ::popen(matn.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

// How many recordings the sound server runs from the source named `manba`.
int yozuvlarSoni(const std::string& manba) {
  std::istringstream manbalar(buyruq("pactl list short sources"));
  std::string raqam;
  for (std::string qator; std::getline(manbalar, qator);) {
    std::istringstream q(qator);
    std::string r, nom;
    if (q >> r >> nom && nom == manba) raqam = r;
  }
  if (raqam.empty()) return 0;
  int soni = 0;
  std::istringstream yozuvlar(buyruq("pactl list short source-outputs"));
  for (std::string qator; std::getline(yozuvlar, qator);) {
    std::istringstream q(qator);
    std::string r, m;
    if (q >> r >> m && m == raqam) ++soni;
  }
  return soni;
}

// A recording of its own from a source (parec, with small fragments), counting the bytes it has
// received. The sound server hands a source's samples to all its recordings at once: once this one
// has them, the application's has them too, less at most one of its own fragments.
class Tinglovchi {
 public:
  explicit Tinglovchi(const std::string& manba) {
    int quvur[2];
    if (::pipe2(quvur, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t amallar;
    posix_spawn_file_actions_init(&amallar);
    posix_spawn_file_actions_adddup2(&amallar, quvur[1], 1);
    const std::string qurilma = "--device=" + manba;
    const char* argv[] = {"parec", qurilma.c_str(), "--format=float32le", "--rate=16000", "--channels=1",
                          "--latency-msec=20", "--raw", nullptr};
    if (::posix_spawnp(&pid_, "parec", &amallar, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&amallar);
    ::close(quvur[1]);
    oqish_ = std::thread([this, fd = quvur[0]] {
      char buf[4096];
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) baytlar_ += std::size_t(n);
      ::close(fd);
    });
  }
  ~Tinglovchi() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (oqish_.joinable()) oqish_.join();
  }
  Tinglovchi(const Tinglovchi&) = delete;
  Tinglovchi& operator=(const Tinglovchi&) = delete;
  std::size_t baytlar() const { return baytlar_; }

 private:
  pid_t pid_ = -1;
  std::atomic<std::size_t> baytlar_{0};
  std::thread oqish_;
};

// The real engine with the test model, which never finds words: the no-speech path.
TEST(DiktovkaE2E, RecordingFromTheSoundServerReachesTheRealEngine) {
  xizmatlarBormi();
  test::TempDir quvur;
  const std::string fifo = (quvur.path() / "mic.fifo").string();
  test::PipeManba manba(fifo);
  ASSERT_TRUE(manba.yuklandi());
  test::IlovaMuhiti muhit(manba.nom());
  test::ScopedEnv model("ZARVO_SINOV_MODEL", ZARVO_FIXTURES "/for-tests-ggml-tiny.bin");
  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  ASSERT_TRUE(test::logdaKut("ishga tushdi: Zarvo ")) << test::logMatni();
  ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();

  test::hotkeyBos();
  ASSERT_TRUE(test::logdaKut("record start: ok")) << test::logMatni();
  // Counted from the application's answer, not from the press: on a busy machine the press may
  // reach it late.
  const auto bosildi = std::chrono::steady_clock::now();
  Tinglovchi tinglovchi(manba.nom());
  ASSERT_TRUE(test::waitFor([&] { return yozuvlarSoni(manba.nom()) == 2; }, 20));
  auto ovoz = test::wavOku(ZARVO_FIXTURES "/jfk.wav");
  ASSERT_FALSE(ovoz.empty());
  // Silence after the speech: more than the part of it a busy application may still be owed when
  // the test's own recording has everything.
  ovoz.resize(ovoz.size() + 5 * 16000, 0.0f);
  int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const char* p = reinterpret_cast<const char*>(ovoz.data());
  for (std::size_t qoldi = ovoz.size() * sizeof(float); qoldi > 0;) {
    ssize_t n = ::write(fd, p, qoldi);
    ASSERT_GT(n, 0);
    p += n;
    qoldi -= std::size_t(n);
  }
  ::close(fd);
  ASSERT_TRUE(test::waitFor([&] { return tinglovchi.baytlar() >= ovoz.size() * sizeof(float); }, 30))
      << tinglovchi.baytlar();
  // The application takes presses less than 0.4 s apart for one; the sound can arrive sooner.
  std::this_thread::sleep_until(bosildi + std::chrono::milliseconds(500));
  test::hotkeyBos();

  ASSERT_TRUE(test::logdaKut("natija: ", 60)) << test::logMatni();
  const std::string log = test::logMatni();
  EXPECT_NE(log.find(", login\n"), std::string::npos) << log;
  EXPECT_NE(log.find("whisper: "), std::string::npos) << log;
  EXPECT_EQ(log.find("transcription XATO"), std::string::npos) << log;
  const auto stopped = log.find("stopped, samples=");
  ASSERT_NE(stopped, std::string::npos);
  EXPECT_GE(std::stol(log.substr(stopped + 17)), 16000 * 11) << log;
  EXPECT_TRUE(test::waitFor(
      [] {
        auto nomlar = test::oynaNomlari();
        return std::find(nomlar.begin(), nomlar.end(), "⚠️ Ovoz aniqlanmadi — balandroq gapiring") != nomlar.end();
      },
      10));
  EXPECT_FALSE(std::filesystem::exists(Yollar::diktovkaTarixi()));
}

// The application with a stand-in engine: the text reaches the focused window and the history.
TEST(DiktovkaE2E, TextReachesTheFocusedWindowAndTheHistory) {
  xizmatlarBormi();
  test::IlovaMuhiti muhit;
  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
  asosiyOynaniKut();
  // The window takes the keyboard as it opens: once it has, the receiver can take it for good.
  ASSERT_TRUE(test::fokusda("Zarvo"));
  test::TestReceiver qabul;

  test::hotkeyBos();
  ASSERT_TRUE(test::logdaKut("record start: ok")) << test::logMatni();
  // Sound, not time: the test server's sine source delivers in bursts up to 2 s apart.
  ASSERT_TRUE(test::logdaKut("mikrofon: birinchi namunalar keldi")) << test::logMatni();
  // The application takes presses less than 0.4 s apart for one (a key's auto-repeat): a lower
  // bound, not a guess at its speed.
  test::kut(0.5);
  test::hotkeyBos();

  EXPECT_TRUE(test::waitFor([&] { return qabul.text() == "Salom, dunyo"; }, 20))
      << qabul.text() << "\n" << test::logMatni();
  ASSERT_TRUE(test::waitFor([] { return !DiktovkaTarixi(Yollar::diktovkaTarixi()).oqi().empty(); }, 10));
  auto tarix = DiktovkaTarixi(Yollar::diktovkaTarixi()).oqi();
  EXPECT_EQ(tarix.at(0).matn, "Salom, dunyo");
  EXPECT_GT(tarix.at(0).davomiylik, 0);
}

// The zarvo executable itself: without a model it says so in its start line, a second start
// leaves the first copy running, and SIGTERM ends it.
TEST(DiktovkaE2E, ZarvoKeepsOneRunningCopy) {
  xizmatlarBormi();
  test::IlovaMuhiti muhit;
  // What writers killed midway leave: their temporary files, here with dictated text.
  const std::filesystem::path qoldiq = Yollar::diktovkaTarixi().parent_path() / ".diktovka-tarixi.json.k1LL3d";
  std::filesystem::create_directories(qoldiq.parent_path());
  ASSERT_TRUE(writeFileAtomically(qoldiq, "[{\"matn\":\"maxfiy\"}]"));
  test::IlovaJarayoni birinchi(ZARVO_BIN, {});
  ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
  EXPECT_FALSE(std::filesystem::exists(qoldiq));
  EXPECT_NE(test::logMatni().find(", model: yoʻq, GPU: cpu, qoʻlda\n"), std::string::npos) << test::logMatni();
  {
    test::IlovaJarayoni ikkinchi(ZARVO_BIN, {"--autostart"});
    ASSERT_TRUE(test::waitFor([&] { return !ikkinchi.tirikmi(); }, 20));
  }
  EXPECT_NE(test::logMatni().find("ikkinchi nusxa — chiqamiz (ishlab turgani: pid=" + std::to_string(birinchi.pid()) + ")"),
            std::string::npos)
      << test::logMatni();
  EXPECT_TRUE(birinchi.tirikmi());

  // The model-download window refuses to close, yet quitting must not wait for it.
  ::kill(birinchi.pid(), SIGTERM);
  EXPECT_TRUE(test::logdaKut("Zarvo yopildi\n", 10)) << test::logMatni();
}

// Without an X server: two clear lines instead of Qt's abort, status 1, the log told, no lock left.
TEST(DiktovkaE2E, NoXDisplayEndsWithAClearMessage) {
  test::IlovaMuhiti muhit;
  test::TempDir papka;
  for (const std::optional<std::string>& display : {std::optional<std::string>(), std::optional<std::string>(":97")}) {
    SCOPED_TRACE(display.value_or("unset"));
    test::ScopedEnv d("DISPLAY", display);
    const auto xato = papka.path() / "stderr.txt";
    const int holat = std::system(("'" ZARVO_BIN "' 2>'" + xato.string() + "'").c_str());
    ASSERT_TRUE(WIFEXITED(holat));
    EXPECT_EQ(WEXITSTATUS(holat), 1);
    const std::string matn = readWholeFile(xato).value_or("");
    EXPECT_NE(matn.find("Zarvo X11 sessiyasida ishlaydi: X displeyi topilmadi"), std::string::npos) << matn;
    EXPECT_NE(matn.find("Zarvo needs an X11 session"), std::string::npos) << matn;
    EXPECT_EQ(matn.find("qt.qpa"), std::string::npos) << matn;  // not Qt's own abort
    EXPECT_NE(test::logMatni().find("X displeyi topilmadi"), std::string::npos);
    for (const auto& e : std::filesystem::directory_iterator(Yollar::ishVaqti()))
      EXPECT_NE(e.path().extension(), ".lock") << e.path();
  }
}

}  // namespace
}  // namespace zarvo
