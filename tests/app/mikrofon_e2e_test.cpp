// The built application on a machine whose sound server has no input device (a null sink only, its
// monitor the one source) and on one with no sound server at all: the dictation section's banner,
// the help its button opens, the settings' line under the microphone choice and a press of the hot
// key tell the same state at once, each in its own words, and nothing is recorded from the monitor.
// A screen reader (an AT-SPI listener) hears the banner's words on its button, which has the
// keyboard at start, and the notice the press shows.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ilova_jarayoni.h"
#include "audio/pulse_sinov.h"
#include "platform/x11/x11_test_clients.h"
#include "support/atspi_listener.h"
#include "support/kutish.h"
#include "support/private_keyring.h"

namespace zarvo {
namespace {

struct Holat {
  const char* nomi;
  bool server;  // a sound server with a null sink only; else none at all
  std::string banner;
  std::string sozlamalar;
  std::string bosish;  // the start of the press's log line
  std::string elon;    // the words of the notice the press shows
};

TEST(MikrofonE2E, NoInputDeviceAndNoSoundServerAreToldAlikeEverywhere) {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
  const Holat holatlar[] = {
      {"faqat monitor", true, "Mikrofon topilmadi: ovoz serverida kirish qurilmasi yoʻq.",
       "Mikrofon topilmadi. Qurilma ulanganini tekshiring.",
       "record start: xato (kirish qurilmasi topilmadi (mikrofon ulanmagan yoki band))", "Mikrofon topilmadi"},
      {"ovoz serveri yoʻq", false, "Ovoz serveriga ulanib boʻlmadi: PulseAudio yoki PipeWire ishlayotganini tekshiring.",
       "Ovoz serveriga ulanib boʻlmadi. PulseAudio yoki PipeWire ishlayotganini tekshiring.",
       "record start: xato (ovoz serveriga ulanib boʻlmadi, kod ", "Ovoz serveriga ulanib boʻlmadi"},
  };
  test::PrivateKeyring bus(false);
  test::AtspiListener atspi(bus.address());
  for (const auto& h : holatlar) {
    SCOPED_TRACE(h.nomi);
    test::TempDir bosh;
    std::optional<test::PrivatePulse> server;
    if (h.server) server.emplace(std::vector<std::string>{"load-module module-null-sink sink_name=nul"});
    test::ScopedEnv manzil("PULSE_SERVER", server ? server->address() : "unix:" + (bosh.path() / "yoq").string());
    test::IlovaMuhiti muhit;
    const std::size_t eshitilgan = atspi.lines().size();
    test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
    ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
    ASSERT_TRUE(test::logdaKut("ruxsat banneri: «" + h.banner + "»")) << test::logMatni();
    // The section's first control, where it puts the keyboard when chosen (and at start, when the
    // answer came first), is the banner's button: a screen reader hears the banner's words on it.
    ASSERT_TRUE(test::fokusda("Zarvo"));
    test::tugmalarBos({XK_Control_L, XK_1});
    EXPECT_TRUE(atspi.waitFor({"object:state-changed:focused 1 | push button «Qayta tekshirish» | «" + h.banner +
                               "» | frame «Zarvo»"},
                              test::AtspiListener::kWait, eshitilgan))
        << atspi.text();

    // The help the button opens after asking again opens with the banner's words.
    test::tugmalarBos({XK_Return});
    ASSERT_TRUE(test::logdaKut("ruxsat yordami: «" + h.banner)) << test::logMatni();
    EXPECT_TRUE(atspi.waitFor({"object:state-changed:focused 1 | ", "«Mikrofon va matn yozish»"},
                              test::AtspiListener::kWait, eshitilgan))
        << atspi.text();
    test::tugmalarBos({XK_Escape});

    test::hotkeyBos();
    ASSERT_TRUE(test::logdaKut(h.bosish)) << test::logMatni();
    const std::string elon = "object:state-changed:showing 1 | notification «" + h.elon + "» | ";
    const auto eshitildi = atspi.waitFor({elon}, test::AtspiListener::kWait, eshitilgan);
    EXPECT_TRUE(eshitildi) << atspi.text();
    // Pressed again while the notice is up, its message comes again and is heard again.
    const std::size_t keyin = atspi.lines().size();
    test::kut(0.5);  // the hot key's filter of repeated presses
    test::hotkeyBos();
    EXPECT_TRUE(atspi.waitFor({elon}, test::AtspiListener::kWait, keyin)) << atspi.text();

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
