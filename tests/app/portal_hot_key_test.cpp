// The hot key through the GlobalShortcuts portal, against the stand-in portal on a private bus: the
// trigger the portal reports is the one the hot key's ways word for the settings and the banner,
// and follows the desktop's changes; a press reaches the toggle; a binding the portal refuses or
// cannot make, and a session it ends, fall back in words to the way in force then.
#include "app/portal_hot_key.h"

#include <gtest/gtest.h>

#include "app/hot_key_yollari.h"
#include "core/defaults.h"
#include "platform/dbus/standin_portal.h"
#include "support/log_oku.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

constexpr const char* kFaqatX = "Diktovka tugmasi faqat X oynalarida ishlaydi: ";

// The stand-in run with the script, the hot key bound through it at once, and the ways reading it
// as the application joins them (a Wayland session that is not GNOME's).
struct Portalli {
  test::TempHome home;
  test::LogKuzatuvchi log;
  test::StandInPortal portal;
  Defaults sozlamalar{home.path() / "defaults.json"};
  int bosildi = 0;
  PortalHotKey hotKey{[this](GlobalShortcutsPortal::Ulanish u) {
    return std::make_unique<GlobalShortcutsPortal>(std::move(u), portal.address());
  }};
  HotKeyYollari yollar{qismlar()};

  explicit Portalli(const std::string& script) : portal(script) {
    hotKey.ulanish.pressed = [this] { ++bosildi; };
    if (portal.ready()) hotKey.bind("CTRL+ALT+d");
  }

  HotKeyYollari::Qismlari qismlar() {
    HotKeyYollari::Qismlari q;
    q.wayland = true;
    q.portal = [this] { return hotKey.state(); };
    q.fon = [](std::function<void()> ish) { ish(); };
    q.keysymNomi = [](const HotKeyConfig&) { return std::string("d"); };
    q.dastur = "/usr/bin/zarvo";
    q.sozlamalar = &sozlamalar;
    return q;
  }

  bool logda(const std::string& matn) {
    return test::pump([&] { return log.yangi().find(matn) != std::string::npos; });
  }
};

TEST(PortalHotKey, TheReportedTriggerIsTheOneShownFollowsTheDesktopAndPressesToggle) {
  Portalli p(R"({"trigger": "Ctrl+Alt+D"})");
  ASSERT_TRUE(p.portal.ready());
  ASSERT_TRUE(test::pump([&] { return p.yollar.portalTugmasi().has_value(); })) << p.log.yangi();
  EXPECT_EQ(p.yollar.portalTugmasi(), "Ctrl+Alt+D");
  EXPECT_EQ(p.yollar.holat(), (HotKeyHolati{HotKeyYoli::portal, true}));
  EXPECT_EQ(hotKeyYetishmaydi(p.yollar.holat()), "");
  const auto bind = p.portal.calls("BindShortcuts");
  ASSERT_EQ(bind.size(), 1u);
  EXPECT_EQ(bind[0]["shortcuts"][0][1]["preferred_trigger"], "CTRL+ALT+d");

  p.portal.control("Activate");
  ASSERT_TRUE(test::pump([&] { return p.bosildi == 1; }));
  EXPECT_NE(p.log.yangi().find("toggle: portal orqali"), std::string::npos);

  // Changed in the desktop's settings; Zarvo's own keys never re-bind it.
  p.portal.control("ChangeTrigger", "Super+D");
  EXPECT_TRUE(test::pump([&] { return p.yollar.portalTugmasi() == "Super+D"; }));

  // The portal ends the session: the X grab alone is in force, and the banner says so.
  p.portal.control("CloseSessions");
  ASSERT_TRUE(p.logda("Umumiy tugma seansi yopildi")) << p.log.yangi();
  EXPECT_EQ(p.yollar.portalTugmasi(), std::nullopt);
  EXPECT_EQ(hotKeyYetishmaydi(p.yollar.holat()),
            std::string(kFaqatX) + "ish stoli portali uni hali bogʻlamagan.");
  EXPECT_EQ(p.portal.calls("BindShortcuts").size(), 1u);
}

TEST(PortalHotKey, WithoutABindingTheWordsFallBackToTheWayInForce) {
  struct Hol {
    const char* script;
    const char* keyin;  // a control call once the binding is answered
    const char* soz;    // in the log
    HotKeyYoli yol;
  };
  const std::string kompozitor = std::string(kFaqatX) + "kompozitor sozlamasiga zarvo --toggle qatorini qoʻshing.";
  for (const Hol& h : {
           Hol{R"({"gs_version": 0})", nullptr, "portal orqali bogʻlanmadi — Ish stolida umumiy tugmalar portali yoʻq",
               HotKeyYoli::kompozitor},
           Hol{R"({"bind": "refuse"})", nullptr, "portal orqali bogʻlanmadi — Umumiy tugma bogʻlanmadi: rad etildi",
               HotKeyYoli::portal},
           Hol{R"({"trigger": ""})", nullptr, "ish stoli unga tugma bermadi", HotKeyYoli::portal},
           Hol{"{}", "Quit", "portal tugmasi endi ishlamaydi (Umumiy tugmalar portali ishdan chiqdi)",
               HotKeyYoli::kompozitor},
       }) {
    SCOPED_TRACE(h.script);
    Portalli p(h.script);
    ASSERT_TRUE(p.portal.ready());
    if (h.keyin) {
      ASSERT_TRUE(test::pump([&] { return p.yollar.portalTugmasi().has_value(); })) << p.log.yangi();
      p.portal.control(h.keyin);
    }
    ASSERT_TRUE(p.logda(h.soz)) << p.log.yangi();
    const HotKeyHolati holat = p.yollar.holat();
    EXPECT_EQ(holat, (HotKeyHolati{h.yol, false}));
    EXPECT_EQ(hotKeyYetishmaydi(holat), h.yol == HotKeyYoli::portal
                                            ? std::string(kFaqatX) + "ish stoli portali uni hali bogʻlamagan."
                                            : kompozitor);
    // Told once, not asked again.
    EXPECT_LE(p.portal.calls("BindShortcuts").size(), 1u);
  }
}

}  // namespace
}  // namespace zarvo
