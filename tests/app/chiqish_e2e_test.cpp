// Quitting the built application under the test X server: from the tray's menu and by SIGTERM it
// ends through main's return with status 0, and the leak check at the end (LeakSanitizer preloaded
// into the normal build; the build's own in a sanitizer build) finds nothing of ours left behind.
// Leaks inside the libraries themselves are listed in lsan.supp beside this file.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "ai/kalitlar.h"
#include "app/ilova_jarayoni.h"
#include "app/sinov_tray.h"
#include "core/defaults.h"
#include "core/yollar.h"
#include "platform/x11/x11_test_clients.h"
#include "support/http_test_server.h"
#include "support/log_oku.h"
#include "support/private_keyring.h"
#include "support/stderr_capture.h"

namespace zarvo {
namespace {

using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;

// Everything LeakSanitizer wrote into the folder (one file per process).
std::string lsanJurnali(const std::filesystem::path& papka) {
  std::string matn;
  for (const auto& f : std::filesystem::directory_iterator(papka)) {
    std::ifstream in(f.path());
    std::stringstream s;
    s << in.rdbuf();
    matn += s.str();
  }
  return matn;
}

// SIGTERM, and the process's exit status with the seconds it took to end.
std::pair<std::optional<int>, double> sigtermBilanTugat(test::IlovaJarayoni& ilova) {
  const auto boshi = std::chrono::steady_clock::now();
  ::kill(ilova.pid(), SIGTERM);
  const std::optional<int> holat = ilova.tugashiniKut(30);
  return {holat, std::chrono::duration<double>(std::chrono::steady_clock::now() - boshi).count()};
}

class ChiqishE2E : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test"; }
};

TEST_F(ChiqishE2E, FromTheTrayAndBySigtermTheProcessEndsThroughMainLeavingNothing) {
  for (const bool trayDan : {true, false}) {
    SCOPED_TRACE(trayDan ? "the tray's Chiqish" : "SIGTERM");
    test::IlovaMuhiti muhit;
    test::TempDir jurnal;
    std::optional<test::SinovTray> tray;
    if (trayDan) {
      tray.emplace();
      ASSERT_TRUE(tray->ishlaydi());
    }
    std::optional<test::ScopedEnv> preload;
    if (*ZARVO_LIBLSAN) preload.emplace("LD_PRELOAD", ZARVO_LIBLSAN);
    // verbosity=1 makes the check say that it ran: a process that skips main's return never does.
    test::ScopedEnv lsan("LSAN_OPTIONS", "verbosity=1:fast_unwind_on_malloc=0:suppressions=" ZARVO_LSAN_SUPP
                                         ":log_path=" + (jurnal.path() / "lsan").string());
    test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
    ASSERT_TRUE(test::logdaKut("ishga tushdi: Zarvo ")) << test::logMatni();

    if (trayDan) {
      const auto belgi = tray->belginiKut();
      ASSERT_TRUE(belgi) << "no icon docked in the tray";
      ASSERT_TRUE(test::logdaKut("yangilanish: ")) << test::logMatni();
      // A click opens the menu; Up from no choice lands on its last item, Chiqish.
      test::ekrandaBos(belgi->first, belgi->second);
      ASSERT_TRUE(test::popupniKut("Zarvo")) << "the tray's menu did not open";
      test::tugmalarBos({XK_Up});
      test::tugmalarBos({XK_Return});
    } else {
      // Without a tray the window shows at start; every section is made before the signal.
      ASSERT_TRUE(test::oynaniKut("Zarvo")) << test::logMatni();
      test::tugmalarBos({XK_Control_L, XK_2});
      test::tugmalarBos({XK_Control_L, XK_3});
      ASSERT_TRUE(test::logdaKut("yangilanish: ")) << test::logMatni();
      ::kill(ilova.pid(), SIGTERM);
    }

    const std::optional<int> holat = ilova.tugashiniKut(60);
    const std::string hisobot = lsanJurnali(jurnal.path());
    EXPECT_EQ(holat, 0) << hisobot << test::logMatni();
    EXPECT_NE(hisobot.find("LeakSanitizer: checking for leaks"), std::string::npos) << hisobot;
    EXPECT_EQ(hisobot.find("ERROR: LeakSanitizer"), std::string::npos) << hisobot;
    EXPECT_NE(test::logMatni().find("Zarvo yopildi"), std::string::npos) << test::logMatni();
  }
}

// Quitting while the settings sheet waits for a provider that drips its answer (the model list,
// asked as the sheet opens) does not wait for the provider: the request is cancelled, and the
// process ends long before the list's own one-minute limit would have freed it.
TEST_F(ChiqishE2E, QuitDoesNotWaitForAProviderThatDrips) {
  test::IlovaMuhiti muhit;
  test::PrivateKeyring keyring;
  ASSERT_TRUE(Kalitlar::saqla("custom", "sk-e2e"));
  HttpTestServer provayder([](const HttpTestRequest&) {
    HttpTestResponse r;
    r.headers.emplace_back("Content-Type", "application/json");
    r.pieces = {{" ", 0.2}};
    r.repeatUpTo = 1u << 20;
    return r;
  });
  Defaults sozlama(Yollar::sozlamalar());
  sozlama.setText("llm.provayder", "custom");
  sozlama.setText("llm.baseURL", provayder.url("/v1"));
  sozlama.setText("llm.model", "m");
  test::ScopedEnv noProxy("no_proxy", "127.0.0.1");
  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  ASSERT_TRUE(test::logdaKut("ishga tushdi: Zarvo ")) << test::logMatni();
  ASSERT_TRUE(test::oynaniKut("Zarvo")) << test::logMatni();
  ASSERT_TRUE(test::sozlamalarniOch());
  ASSERT_TRUE(provayder.waitForRequests(1, 30)) << test::logMatni();
  EXPECT_EQ(provayder.requests().at(0).target, "/v1/models");

  const auto [holat, soniya] = sigtermBilanTugat(ilova);
  std::printf("quit with a provider request in flight: %.2f s\n", soniya);
  EXPECT_EQ(holat, 0) << test::logMatni();
}

// A Secret Service that stops answering (stopped with SIGSTOP) while the settings read the key: the
// window keeps turning (a key press moves the focus long before the read's limit ends it, and the key
// field says it is being read), and SIGTERM ends the process within moments, not after the limit.
TEST_F(ChiqishE2E, AKeyringThatDoesNotAnswerHoldsNeitherTheWindowNorQuit) {
  test::IlovaMuhiti muhit;
  test::PrivateKeyring keyring;
  ASSERT_TRUE(Kalitlar::saqla("custom", "sk-e2e"));
  Defaults sozlama(Yollar::sozlamalar());
  sozlama.setText("llm.provayder", "custom");
  sozlama.setText("llm.baseURL", "http://127.0.0.1:9/v1");
  sozlama.setText("llm.model", "m");
  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  ASSERT_TRUE(test::logdaKut("ishga tushdi: Zarvo ")) << test::logMatni();
  ASSERT_TRUE(test::oynaniKut("Zarvo")) << test::logMatni();
  keyring.pauseSecretService();
  test::LogKuzatuvchi oldin;
  ASSERT_TRUE(test::sozlamalarniOch());
  ASSERT_TRUE(test::fokusda("Sozlamalar"));
  test::LogKuzatuvchi tab;
  test::tugmalarBos({XK_Tab});
  ASSERT_TRUE(test::waitFor([&] { return tab.yangi().find("fokus: ") != std::string::npos; }, 20)) << test::logMatni();
  // The read the sheet started still waits on the stopped service: a window that waited for it
  // would have logged its failure first.
  EXPECT_EQ(oldin.yangi().find("keychain: "), std::string::npos) << oldin.yangi();
  EXPECT_TRUE(test::tinchRasm("Sozlamalar", "sozlamalar-kalitlar-javobsiz.png"));

  const auto [holat, soniya] = sigtermBilanTugat(ilova);
  std::printf("quit with the keyring stopped under a read: %.2f s\n", soniya);
  EXPECT_EQ(holat, 0) << test::logMatni();
  EXPECT_LT(soniya, 4.0) << test::logMatni();
  keyring.resumeSecretService();
}

// A part the wiring left empty stops the start before the event loop, naming the part on stderr and
// in the log, and the process still leaves through main's return, with status 1: a part the check
// before the loop finds (the entry's own, the dictation's) as much as one whose constructor refuses
// it while Ilova's members are built.
TEST_F(ChiqishE2E, AnEmptyPartStopsTheStartWithItsName) {
  struct Holat {
    const char* bosJoy;  // ZARVO_SINOV_BOS_JOY
    const char* bosQism;  // ZARVO_SINOV_BOS_QISM
    const char* nomi;
  };
  const Holat holatlar[] = {
      {"1", nullptr, "KirishQismlari.modelTayyormi"},
      {nullptr, "DiktovkaQismlari", "DiktovkaQismlari.mikrofon"},
      {nullptr, "Tarjimon::Qismlari", "Tarjimon::Qismlari.band"},
      {nullptr, "AsosiyOynaQismlari", "AsosiyOynaQismlari.bolimlar.diktovka"},
      {nullptr, "Yangilovchi::Qismlari", "Yangilovchi::Qismlari."},
  };
  for (const auto& h : holatlar) {
    SCOPED_TRACE(h.nomi);
    test::IlovaMuhiti muhit;
    test::TempDir jurnal;
    std::optional<test::ScopedEnv> bosJoy, bosQism, preload;
    if (h.bosJoy) bosJoy.emplace("ZARVO_SINOV_BOS_JOY", h.bosJoy);
    if (h.bosQism) bosQism.emplace("ZARVO_SINOV_BOS_QISM", h.bosQism);
    if (*ZARVO_LIBLSAN) preload.emplace("LD_PRELOAD", ZARVO_LIBLSAN);
    test::ScopedEnv lsan("LSAN_OPTIONS", "verbosity=1:fast_unwind_on_malloc=0:suppressions=" ZARVO_LSAN_SUPP
                                         ":log_path=" + (jurnal.path() / "lsan").string());
    test::StderrCapture xatolar;
    std::optional<int> holat;
    {
      test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
      holat = ilova.tugashiniKut(60);
    }
    const std::string xatoMatni = xatolar.finish();
    const std::string hisobot = lsanJurnali(jurnal.path());
    EXPECT_EQ(holat, 1) << hisobot << test::logMatni();
    const std::string log = test::logMatni();
    const auto xato = log.find("XATO: ishga tushirishda boʻsh joylar: ");
    ASSERT_NE(xato, std::string::npos) << log;
    EXPECT_NE(log.substr(xato, log.find('\n', xato) - xato).find(h.nomi), std::string::npos) << log;
    const auto satr = xatoMatni.find("zarvo: boʻsh joylar: ");
    ASSERT_NE(satr, std::string::npos) << xatoMatni;
    EXPECT_NE(xatoMatni.substr(satr, xatoMatni.find('\n', satr) - satr).find(h.nomi), std::string::npos) << xatoMatni;
    EXPECT_EQ(log.find("ishga tushdi: Zarvo "), std::string::npos) << log;
    EXPECT_NE(hisobot.find("LeakSanitizer: checking for leaks"), std::string::npos) << hisobot;
    EXPECT_EQ(hisobot.find("ERROR: LeakSanitizer"), std::string::npos) << hisobot;
  }
}

}  // namespace
}  // namespace zarvo
