// The built application on a machine whose sound server has no input device (a null sink only, its
// monitor the one source) and on one with no sound server at all: the dictation section's banner,
// the settings' line under the microphone choice and a press of the hot key tell the same state at
// once, each in its own words, and nothing is recorded from the monitor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ilova_jarayoni.h"
#include "audio/pulse_sinov.h"

namespace zarvo {
namespace {

struct Holat {
  const char* nomi;
  bool server;  // a sound server with a null sink only; else none at all
  std::string banner;
  std::string sozlamalar;
  std::string bosish;  // the start of the press's log line
};

TEST(MikrofonE2E, NoInputDeviceAndNoSoundServerAreToldAlikeEverywhere) {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
  const Holat holatlar[] = {
      {"faqat monitor", true, "Mikrofon topilmadi: ovoz serverida kirish qurilmasi yoʻq.",
       "Mikrofon topilmadi. Qurilma ulanganini tekshiring.",
       "record start: xato (kirish qurilmasi topilmadi (mikrofon ulanmagan yoki band))"},
      {"ovoz serveri yoʻq", false, "Ovoz serveriga ulanib boʻlmadi: PulseAudio yoki PipeWire ishlayotganini tekshiring.",
       "Ovoz serveriga ulanib boʻlmadi. PulseAudio yoki PipeWire ishlayotganini tekshiring.",
       "record start: xato (ovoz serveriga ulanib boʻlmadi, kod "},
  };
  for (const auto& h : holatlar) {
    SCOPED_TRACE(h.nomi);
    test::TempDir bosh;
    std::optional<test::PrivatePulse> server;
    if (h.server) server.emplace(std::vector<std::string>{"load-module module-null-sink sink_name=nul"});
    test::ScopedEnv manzil("PULSE_SERVER", server ? server->address() : "unix:" + (bosh.path() / "yoq").string());
    test::IlovaMuhiti muhit;
    test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
    ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
    ASSERT_TRUE(test::logdaKut("ruxsat banneri: «" + h.banner + "»")) << test::logMatni();

    test::hotkeyBos();
    ASSERT_TRUE(test::logdaKut(h.bosish)) << test::logMatni();

    ASSERT_TRUE(test::oynaniKut("Zarvo"));
    auto oyna = test::oynaniTop("Zarvo");
    ASSERT_TRUE(oyna);
    // The gear sits at the right end of the toolbar.
    ASSERT_TRUE(test::oynadaBos("Zarvo", oyna->eni - 27, 45));
    ASSERT_TRUE(test::logdaKut("sozlamalar mikrofoni: «" + h.sozlamalar + "»")) << test::logMatni();
    EXPECT_TRUE(test::tinchRasm("Sozlamalar", std::string("mikrofon-") + (h.server ? "monitor" : "serversiz") + ".png"));
  }
}

}  // namespace
}  // namespace zarvo
