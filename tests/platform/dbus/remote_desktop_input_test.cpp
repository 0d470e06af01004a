// The RemoteDesktop portal's keyboard against a stand-in portal on a private bus: one session per
// run, Ctrl+V by key codes, the restore token, and every way the portal can say no or go away
// ending the insertion in words, with no key sent.
#include "platform/dbus/remote_desktop_input.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/defaults.h"
#include "platform/dbus/standin_portal.h"
#include "support/log_oku.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

using Outcome = NativeInput::Outcome;
using nlohmann::json;

struct Ended {
  std::optional<Outcome> outcome;
  std::string reason;
  int calls = 0;
};

// Inserts once and waits for the end.
Ended insertOnce(NativeInput& input) {
  auto e = std::make_shared<Ended>();
  input.insert("oʻzbek", [e](Outcome o, std::string why) {
    e->outcome = o;
    e->reason = std::move(why);
    ++e->calls;
  });
  test::pump([&] { return e->outcome.has_value(); });
  return *e;
}

const json kCtrlV = json::array({json::array({29, 1}), json::array({47, 1}), json::array({47, 0}), json::array({29, 0})});

json keysOf(const test::StandInPortal& portal) {
  json keys = json::array();
  for (const json& c : portal.calls("NotifyKeyboardKeycode")) keys.push_back(json::array({c["value"], c["state"]}));
  return keys;
}

struct RemoteDesktopInputTest : ::testing::Test {
  test::TempHome home;
  Defaults settings{home.config() / "defaults.json"};
};

TEST_F(RemoteDesktopInputTest, AsksForTheKeyboardOnceAndPastesByKeyCodes) {
  test::StandInPortal portal;
  ASSERT_TRUE(portal.ready());
  RemoteDesktopInput input(settings, portal.address());

  Ended first = insertOnce(input);
  ASSERT_EQ(first.outcome, Outcome::delivered) << first.reason;
  const auto select = portal.calls("SelectDevices");
  ASSERT_EQ(select.size(), 1u);
  EXPECT_EQ(select[0]["options"]["types"], 1);
  // A version-1 portal keeps nothing: no persistence is asked of it.
  EXPECT_FALSE(select[0]["options"].contains("persist_mode"));
  EXPECT_EQ(keysOf(portal), kCtrlV);

  Ended second = insertOnce(input);
  EXPECT_EQ(second.outcome, Outcome::delivered);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(portal.calls("Start").size(), 1u) << "asked once per run";
  EXPECT_EQ(keysOf(portal).size(), 8u);
}

// Each way the asking ends without a session: the outcome and its words, no key sent, and what a
// second insertion meets (a refusal holds for the run; other ends are asked again).
TEST_F(RemoteDesktopInputTest, AnAskingThatEndsWithoutASessionSendsNoKeyAndSaysWhy) {
  struct Case {
    const char* name;
    const char* script;
    Outcome outcome;
    const char* words;
    Outcome second;
    size_t startsAfterSecond;
  };
  const Case cases[] = {
      {"refused", R"({"consent": "refuse"})", Outcome::refused, "ruxsat berilmadi", Outcome::refused, 1},
      {"keyboard left out", R"({"devices": 2})", Outcome::refused, "klaviaturaga ruxsat berilmadi", Outcome::refused, 1},
      {"session closed", R"({"consent": "close"})", Outcome::refused, "seansi yopildi", Outcome::refused, 2},
      {"portal left", R"({"consent": "quit"})", Outcome::failed, "ishdan chiqdi", Outcome::unavailable, 1},
      {"no answer", R"({"consent": "silent"})", Outcome::failed, "javob bermadi", Outcome::failed, 2},
      {"no RemoteDesktop", R"({"rd_version": 0})", Outcome::unavailable, "portali yoʻq", Outcome::unavailable, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StandInPortal portal(c.script);
    ASSERT_TRUE(portal.ready());
    RemoteDesktopInput input(settings, portal.address(), std::chrono::milliseconds(500));
    Ended e = insertOnce(input);
    EXPECT_EQ(e.outcome, c.outcome);
    EXPECT_NE(e.reason.find(c.words), std::string::npos) << e.reason;
    Ended again = insertOnce(input);
    EXPECT_EQ(again.outcome, c.second) << again.reason;
    EXPECT_EQ(portal.calls("Start").size(), c.startsAfterSecond);
    EXPECT_TRUE(keysOf(portal).empty());
  }
}

TEST_F(RemoteDesktopInputTest, AnUnansweredRequestIsClosedSoItsDialogGoes) {
  test::StandInPortal portal(R"({"consent": "silent"})");
  ASSERT_TRUE(portal.ready());
  RemoteDesktopInput input(settings, portal.address(), std::chrono::milliseconds(300));
  EXPECT_EQ(insertOnce(input).outcome, Outcome::failed);
  EXPECT_TRUE(test::pump([&] { return !portal.calls("Request.Close").empty(); }));
}

// A session the person closes later is asked for again at the next insertion; a portal that then
// leaves the bus makes the next one unavailable, in words.
TEST_F(RemoteDesktopInputTest, AClosedSessionIsAskedForAgainAndAPortalGoneIsSaid) {
  test::StandInPortal portal;
  ASSERT_TRUE(portal.ready());
  RemoteDesktopInput input(settings, portal.address());
  ASSERT_EQ(insertOnce(input).outcome, Outcome::delivered);

  portal.control("CloseSessions");
  ASSERT_TRUE(test::pump([&] { return test::logMatni().find("seansi yopildi") != std::string::npos; }));
  EXPECT_EQ(insertOnce(input).outcome, Outcome::delivered);
  EXPECT_EQ(portal.calls("Start").size(), 2u);

  portal.stop();
  ASSERT_TRUE(test::pump([&] { return test::logMatni().find("portali ishdan chiqdi") != std::string::npos; }));
  Ended gone = insertOnce(input);
  EXPECT_EQ(gone.outcome, Outcome::unavailable);
  EXPECT_FALSE(gone.reason.empty());
  EXPECT_EQ(keysOf(portal).size(), 8u);
}

// A portal that keeps permissions: the first run asks and keeps the token it gives, the next starts
// with it without asking and keeps the new one; a spent token is asked about again. The token never
// reaches the log.
TEST_F(RemoteDesktopInputTest, TheRestoreTokenStartsTheNextRunWithoutAsking) {
  test::LogKuzatuvchi log;
  test::StandInPortal portal(R"({"rd_version": 2})");
  ASSERT_TRUE(portal.ready());
  for (const char* expected : {"allow", "restored"}) {
    RemoteDesktopInput run(settings, portal.address());
    ASSERT_EQ(insertOnce(run).outcome, Outcome::delivered);
    EXPECT_EQ(portal.calls("Start").back()["consent"], expected);
  }
  const auto select = portal.calls("SelectDevices");
  EXPECT_EQ(select[0]["options"]["persist_mode"], 2);
  EXPECT_FALSE(select[0]["options"].contains("restore_token"));
  EXPECT_EQ(select[1]["options"]["restore_token"], "token-1");
  EXPECT_EQ(settings.text(RemoteDesktopInput::kRestoreToken), "token-2");

  settings.setText(RemoteDesktopInput::kRestoreToken, "token-1");
  RemoteDesktopInput spent(settings, portal.address());
  EXPECT_EQ(insertOnce(spent).outcome, Outcome::delivered);
  EXPECT_EQ(portal.calls("Start").back()["consent"], "allow");
  EXPECT_EQ(log.yangi().find("token-"), std::string::npos);
}

}  // namespace
}  // namespace zarvo
