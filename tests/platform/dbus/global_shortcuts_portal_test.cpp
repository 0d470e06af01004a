// The hot key through the GlobalShortcuts portal against a stand-in portal on a private bus: the
// binding asked with the preferred keys, the trigger the desktop reports, presses, a trigger changed
// in the desktop's settings, a closed session, and the portal saying no or going away.
#include "platform/dbus/global_shortcuts_portal.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/dbus/standin_portal.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

using Natija = GlobalShortcutsPortal::Natija;

// What the callbacks have reported so far. portalGone is optional so that "nothing was lost"
// differs from "lost, but the portal is still there".
struct Heard {
  bool offered = false;
  int presses = 0;
  std::string trigger;
  std::string lost;
  std::optional<bool> portalGone;
};

// A client of the stand-in portal run with the script, and its binding's answer.
struct Bound {
  test::TempHome home;
  // The order of the members matters: shortcuts is built from the portal's address and its
  // callbacks write into h, so both come before it and outlive it on destruction.
  test::StandInPortal portal;
  Heard h;
  GlobalShortcutsPortal shortcuts;
  std::optional<Natija> answer;

  // The callbacks hold this, so a Bound has to stay where it was built.
  explicit Bound(const std::string& script)
      : portal(script),
        shortcuts({[this] { h.offered = true; }, [this] { ++h.presses; },
                   [this](const std::string& t) { h.trigger = t; },
                   [this](const std::string& w, bool gone) {
                     h.lost = w;
                     h.portalGone = gone;
                   }},
                  portal.address()) {
    // Without a portal the answer stays empty, and the tests' first assertion on it fails.
    if (!portal.ready()) return;
    shortcuts.bind("CTRL+ALT+d", "Diktovkani boshlash va toʻxtatish", [this](Natija n) { answer = std::move(n); });
    test::pump([this] { return answer.has_value(); });
  }
};

TEST(GlobalShortcutsPortal, BindsThePreferredKeysAndHearsPressesUntilTheSessionCloses) {
  Bound b(R"({"trigger": "Ctrl+Alt+D"})");
  ASSERT_TRUE(b.answer && b.answer->ok());
  EXPECT_EQ(b.answer->value(), "Ctrl+Alt+D");
  EXPECT_TRUE(b.h.offered);
  const auto bind = b.portal.calls("BindShortcuts");
  ASSERT_EQ(bind.size(), 1u);
  // A shortcut is logged as a pair: element 0 is its id, element 1 its properties.
  EXPECT_EQ(bind[0]["shortcuts"][0][0], GlobalShortcutsPortal::kShortcutId);
  EXPECT_EQ(bind[0]["shortcuts"][0][1]["preferred_trigger"], "CTRL+ALT+d");
  // The answer to BindShortcuts already carried the trigger, so the list need not be asked.
  EXPECT_TRUE(b.portal.calls("ListShortcuts").empty());

  b.portal.control("Activate");
  EXPECT_TRUE(test::pump([&] { return b.h.presses == 1; }));
  b.portal.control("ChangeTrigger", "Super+D");
  EXPECT_TRUE(test::pump([&] { return b.h.trigger == "Super+D"; }));

  b.portal.control("CloseSessions");
  EXPECT_TRUE(test::pump([&] { return !b.h.lost.empty(); }));
  // Only the session ended; the portal is still on the bus.
  EXPECT_EQ(b.h.portalGone, false);
  // Once the session is closed, presses and trigger changes must leave the earlier values as they
  // were: one press and Super+D.
  b.portal.control("Activate");
  b.portal.control("ChangeTrigger", "Super+Z");
  EXPECT_EQ(b.h.presses, 1);
  EXPECT_EQ(b.h.trigger, "Super+D");
}

TEST(GlobalShortcutsPortal, AsksTheListWhenTheBindingsAnswerLeavesTheShortcutOut) {
  Bound b(R"({"bind_lists": false, "trigger": "Ctrl+Alt+D"})");
  ASSERT_TRUE(b.answer && b.answer->ok());
  EXPECT_EQ(b.answer->value(), "Ctrl+Alt+D");
  // The trigger is then taken from the list, which is asked exactly once.
  EXPECT_EQ(b.portal.calls("ListShortcuts").size(), 1u);
}

TEST(GlobalShortcutsPortal, SaysWhyNoBindingWasMade) {
  struct Case {
    const char* script;
    GlobalShortcutsPortal::Error kind;
    const char* words;
    bool offered;
  };
  // offered tells the cases apart too: a portal without the interface never reports itself, while
  // one that refuses or quits during the binding has already done so.
  const Case cases[] = {
      {R"({"gs_version": 0})", GlobalShortcutsPortal::Error::notOffered, "portali yoʻq", false},
      {R"({"bind": "refuse"})", GlobalShortcutsPortal::Error::declined, "rad etildi", true},
      {R"({"bind": "quit"})", GlobalShortcutsPortal::Error::failed, "ishdan chiqdi", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Bound b(c.script);
    ASSERT_TRUE(b.answer && !b.answer->ok());
    EXPECT_EQ(b.answer->error().kind, c.kind);
    EXPECT_NE(b.answer->error().text.find(c.words), std::string::npos) << b.answer->error().text;
    EXPECT_EQ(b.h.offered, c.offered);
    // A binding that was never made is not reported as lost; its failure comes through the answer
    // alone.
    EXPECT_TRUE(b.h.lost.empty());
  }
}

}  // namespace
}  // namespace zarvo
