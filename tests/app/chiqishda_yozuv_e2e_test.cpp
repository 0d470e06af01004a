// A recording running when the built application quits is kept as kept audio, whichever way the quit
// comes: the menu's Ctrl+Q, SIGTERM, and the X server going away under it (a private Xvfb of the
// test's own, ended in the middle of a recording and of a settings edit). The next start tells of
// it like any kept audio. The sound comes from the test sound server's sine source.
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/ilova_jarayoni.h"
#include "app/saqlanmagan_ovoz.h"
#include "core/atomic_file.h"
#include "core/defaults.h"
#include "core/yollar.h"
#include "platform/x11/x11_test_clients.h"
#include "support/daemon.h"
#include "support/kutish.h"
#include "support/log_oku.h"

namespace zarvo {
namespace {

using Soat = std::chrono::steady_clock;

double otdi(Soat::time_point boshi) { return std::chrono::duration<double>(Soat::now() - boshi).count(); }

class ChiqishdaYozuvE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
    ASSERT_TRUE(std::getenv("PULSE_SERVER")) << "PULSE_SERVER is not set: run scripts/test";
  }

  // Starts the application and a recording with the hot key, once its samples flow.
  void yozuvBilanBoshla() {
    ilova_.emplace(ZARVO_SINOV_ILOVASI, std::vector<std::string>{"--autostart"});
    ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
    ASSERT_TRUE(test::oynaniKut("Zarvo"));
    ASSERT_TRUE(test::fokusda("Zarvo"));
    test::LogKuzatuvchi log;
    test::hotkeyBos();
    ASSERT_TRUE(test::waitFor([&] { return log.yangi().find("record start: ok") != std::string::npos; }, 20))
        << test::logMatni();
    // Sound, not time: the test server's sine source delivers in bursts up to 2 s apart.
    ASSERT_TRUE(test::waitFor([&] { return log.yangi().find("mikrofon: birinchi namunalar keldi") != std::string::npos; },
                              20))
        << test::logMatni();
  }

  // The quit's end: status 0 through main's return, promptly, with the recording in the kept audio.
  void saqlanganiniTekshir(Soat::time_point boshi, std::size_t soni) {
    const std::optional<int> holat = ilova_->tugashiniKut(30);
    const double soniya = otdi(boshi);
    std::printf("quit during a recording: %.2f s\n", soniya);
    EXPECT_EQ(holat, 0) << test::logMatni();
    const std::string log = test::logMatni();
    EXPECT_NE(log.find("chiqishda yozuv saqlandi: "), std::string::npos) << log;
    EXPECT_NE(log.find("Zarvo yopildi"), std::string::npos) << log;
    const auto fayllar = SaqlanmaganOvoz::royxat(Yollar::saqlanmagan());
    ASSERT_EQ(fayllar.size(), soni) << log;
    const auto data = readWholeFile(fayllar.back());
    ASSERT_TRUE(data);
    const auto samples = SaqlanmaganOvoz::namunalar(*data);
    ASSERT_TRUE(samples);
    EXPECT_GT(samples->size(), 1600u);
    ilova_.reset();
  }

  test::IlovaMuhiti muhit_;
  std::optional<test::IlovaJarayoni> ilova_;
};

TEST_F(ChiqishdaYozuvE2E, CtrlQAndSigtermKeepTheRecordingAndTheNextStartTellsOfIt) {
  yozuvBilanBoshla();
  auto boshi = Soat::now();
  test::tugmalarBos({XK_Control_L, XK_q});
  saqlanganiniTekshir(boshi, 1);

  yozuvBilanBoshla();
  boshi = Soat::now();
  ::kill(ilova_->pid(), SIGTERM);
  saqlanganiniTekshir(boshi, 2);

  ilova_.emplace(ZARVO_SINOV_ILOVASI, std::vector<std::string>{"--autostart"});
  EXPECT_TRUE(test::logdaKut("saqlanmagan ovoz: 2")) << test::logMatni();
}

// An X server of the test's own, ended under the running application.
class OzXServer {
 public:
  OzXServer() {
    int quvur[2];
    if (::pipe2(quvur, O_CLOEXEC) != 0) return;
    pid_ = test::spawnDaemon({"Xvfb", "-displayfd", "0", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"},
                             quvur[1], "/dev/null");
    ::close(quvur[1]);
    std::string raqam;
    char c;
    while (::read(quvur[0], &c, 1) == 1 && c != '\n') raqam += c;
    ::close(quvur[0]);
    if (!raqam.empty()) display_ = ":" + raqam;
  }
  ~OzXServer() { test::stopDaemon(pid_); }
  OzXServer(const OzXServer&) = delete;
  OzXServer& operator=(const OzXServer&) = delete;

  const std::string& display() const { return display_; }
  void tugat() { test::stopDaemon(pid_); }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Tab until the focus lands on the control of that name, opening the advanced settings on the way.
bool fokusgaOt(const std::string& nom) {
  for (int i = 0; i < 60; ++i) {
    test::LogKuzatuvchi log;
    test::tugmalarBos({XK_Tab});
    if (!test::waitFor([&] { return log.yangi().find("fokus: ") != std::string::npos; }, 10)) return false;
    const std::string qator = log.yangi();
    if (qator.find("«" + nom + "»") != std::string::npos) return true;
    if (qator.find("«Qoʻshimcha sozlamalar") != std::string::npos) test::tugmalarBos({XK_Return});
  }
  return false;
}

TEST_F(ChiqishdaYozuvE2E, TheXServerGoneMidRecordingAndMidEditEndsAsSigtermWithBothKept) {
  OzXServer x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  test::ScopedEnv display("DISPLAY", x.display());
  Defaults(Yollar::sozlamalar()).setText("llm.provayder", "custom");
  yozuvBilanBoshla();

  // A settings field typed into and not left: written when the quit hides the sheet.
  ASSERT_TRUE(test::sozlamalarniOch());
  ASSERT_TRUE(test::fokusda("Sozlamalar"));
  ASSERT_TRUE(fokusgaOt("Base URL")) << test::logMatni();
  const auto oldin = test::tinchRasm("Sozlamalar", "x-uzilishi-oldin.png");
  ASSERT_TRUE(oldin);
  test::tugmalarBos({XK_a});
  test::tugmalarBos({XK_b});
  test::tugmalarBos({XK_c});
  ASSERT_TRUE(test::tinchRasm("Sozlamalar", "x-uzilishi-tahrir.png", oldin));

  const auto boshi = Soat::now();
  x.tugat();
  saqlanganiniTekshir(boshi, 1);
  const std::string log = test::logMatni();
  EXPECT_NE(log.find("X server bilan aloqa uzildi"), std::string::npos) << log;
  EXPECT_EQ(Defaults(Yollar::sozlamalar()).text("llm.baseURL"), "abc") << log;
}

}  // namespace
}  // namespace zarvo
