/*
 * Checks the usage reports by running the real sender against a local HTTP server and reading the
 * bodies it receives. pingYubor posts a description of the machine, limited by a time kept in the
 * settings; amalYubor posts one record per operation; both carry an install id kept in the same
 * settings. Sending happens behind the caller's back and in order, so the tests wait for a number
 * of requests before looking. The clock is moved by hand, which lets a 20-hour interval pass at
 * once.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "app/statistika.h"
#include "core/tizim.h"
#include "support/http_test_server.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

using Json = nlohmann::json;
using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;

class StatistikaTest : public ::testing::Test {
 protected:
  // Declared before sozlamalar, whose file path is built from it. Each test makes its Statistika
  // as a local, so the sender is gone before the settings, clock and server it was given.
  test::TempDir dir;
  Defaults sozlamalar{dir.path() / "defaults.json"};
  ManualClock soat{1'700'000'000.0};
  HttpTestServer server;

  // Returns everything received since the test began, not just the latest n, so callers pass
  // running totals. A timeout only records a failure and may leave the list short, which is why
  // tests that index into it check the size first.
  std::vector<HttpTestRequest> received(std::size_t n) {
    EXPECT_TRUE(server.waitForRequests(n));
    return server.requests();
  }
};

TEST_F(StatistikaTest, PingDescribesTheMachine) {
  Statistika stat(server.url(), sozlamalar, soat, "riscv64", "Linux 6.1.0-test");
  stat.pingYubor();
  const auto got = received(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].target, "/v1/ping");
  EXPECT_EQ(got[0].header("Content-Type"), "application/json");
  const Json body = Json::parse(got[0].body);
  // The exact count catches a field added to the report without being listed here.
  EXPECT_EQ(body.size(), 9u);
  EXPECT_EQ(body["id"], sozlamalar.text("ornatmaID").value());
  EXPECT_EQ(body["platforma"], "linux");
  EXPECT_EQ(body["versiya"], Statistika::joriyVersiya());
  EXPECT_EQ(body["os"], "Linux 6.1.0-test");
  EXPECT_EQ(body["arx"], "riscv64");
  EXPECT_FALSE(body["cpu"].get<std::string>().empty());
  EXPECT_TRUE(body["gpu"].is_string());
  EXPECT_TRUE(body["ram_gb"].is_number_integer());
  EXPECT_GE(body["yadro"].get<int>(), 1);
  EXPECT_EQ(sozlamalar.real("oxirgiTekshiruv"), soat.wall());
}

TEST_F(StatistikaTest, RecordsCarryOnlyTheGivenKeys) {
  // The trailing slash must not double: the target below is still /v1/amal.
  Statistika stat(server.url() + "/", sozlamalar, soat, "riscv64", "Linux 6.1.0-test");
  stat.amalYubor("stt", 2.5, std::nullopt, 0.75, Statistika::sttBackend, "xato:transkripsiya");
  stat.amalYubor("tarjima", std::nullopt, 42, 1.25, "cpu");
  const auto got = received(2);
  ASSERT_EQ(got.size(), 2u);
  const Json stt = Json::parse(got[0].body);
  const Json tarjima = Json::parse(got[1].body);
  EXPECT_EQ(got[0].target, "/v1/amal");
  // Comparing whole objects shows that an absent value leaves its key out instead of sending null:
  // this record has no belgi and the other no ovoz_s. The id is random, so it is taken from the
  // body itself; using the same one for the second record proves both share it.
  EXPECT_EQ(stt, (Json{{"id", stt["id"]},
                       {"platforma", "linux"},
                       {"versiya", Statistika::joriyVersiya()},
                       {"tur", "stt"},
                       {"ishlov_s", 0.75},
                       {"natija", "xato:transkripsiya"},
                       {"ovoz_s", 2.5},
                       {"backend", "cpu"}}));
  EXPECT_EQ(tarjima, (Json{{"id", stt["id"]},
                           {"platforma", "linux"},
                           {"versiya", Statistika::joriyVersiya()},
                           {"tur", "tarjima"},
                           {"ishlov_s", 1.25},
                           {"natija", "ok"},
                           {"belgi", 42},
                           {"backend", "cpu"}}));
  EXPECT_TRUE(std::regex_match(stt["id"].get<std::string>(), std::regex("[0-9a-f]{32}")));
}

TEST_F(StatistikaTest, PingAtMostOnceIn20Hours) {
  Statistika stat(server.url(), sozlamalar, soat, "riscv64", "Linux 6.1.0-test");
  const double first = soat.wall();
  stat.pingYubor();  // never pinged before
  // The interval must be exceeded, not just reached, and a ping held back leaves the stored time
  // alone. Otherwise repeated early calls would keep pushing the next ping away.
  soat.advance(Statistika::kPingOraligi);
  stat.pingYubor();  // exactly 20 h: held back
  EXPECT_EQ(sozlamalar.real("oxirgiTekshiruv"), first);
  soat.advance(0.001);
  stat.pingYubor();  // a moment later: sent

  // The clock set back: the stored future time holds the ping back.
  sozlamalar.setDouble("oxirgiTekshiruv", soat.wall() + 1000);
  soat.advance(Statistika::kPingOraligi);
  stat.pingYubor();
  soat.advance(1000.001);
  stat.pingYubor();

  // Posts go out in order, so a marker shows that nothing else was sent before it.
  stat.amalYubor("belgi", std::nullopt, std::nullopt, 0, std::nullopt);
  // Three pings and the marker make four.
  const auto got = received(4);
  std::vector<std::string> paths;
  for (auto& r : got) paths.push_back(r.target);
  EXPECT_EQ(paths, (std::vector<std::string>{"/v1/ping", "/v1/ping", "/v1/ping", "/v1/amal"}));
}

TEST_F(StatistikaTest, InstallIdIsMadeOnceAndKept) {
  Statistika stat(server.url(), sozlamalar, soat, "riscv64", "Linux 6.1.0-test");
  std::size_t n = 0;
  // An id whose length is not 32 is replaced by a new one, which is stored and sent in the same
  // call.
  for (const std::string& stored : {std::string(31, 'a'), std::string(33, 'a'), std::string("")}) {
    sozlamalar.setText("ornatmaID", stored);
    stat.amalYubor("stt", 1.0, std::nullopt, 1.0, std::nullopt);
    const std::string id = sozlamalar.text("ornatmaID").value();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
    EXPECT_EQ(Json::parse(received(++n).back().body)["id"], id);
  }
  sozlamalar.remove("ornatmaID");

  // Many first reports at once still make one id.
  std::vector<std::thread> threads;
  // With no id stored, all eight threads may find it missing together; making and storing it has
  // to be one step, or the reports would carry different ids.
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] { stat.amalYubor("stt", 1.0, std::nullopt, 1.0, std::nullopt); });
  for (auto& t : threads) t.join();
  const auto got = received(3 + 8);
  ASSERT_EQ(got.size(), 11u);
  // The first three requests came from the loop above and carry other ids.
  for (std::size_t i = 3; i < got.size(); ++i)
    EXPECT_EQ(Json::parse(got[i].body)["id"], sozlamalar.text("ornatmaID").value());

  // A stored id of 32 characters is used as it stands.
  sozlamalar.setText("ornatmaID", std::string(32, 'Z'));
  stat.amalYubor("stt", 1.0, std::nullopt, 1.0, std::nullopt);
  EXPECT_EQ(Json::parse(received(12).back().body)["id"], std::string(32, 'Z'));
}

TEST_F(StatistikaTest, SilentServerNeverHoldsTheCaller) {
  server.setHandler([](const HttpTestRequest&) {
    HttpTestResponse r;
    // The server takes the request but never answers, so the first post stays open and the two
    // behind it wait their turn.
    r.stall = true;
    return r;
  });
  {
    Statistika stat(server.url(), sozlamalar, soat, "riscv64", "Linux 6.1.0-test");
    stat.pingYubor();
    stat.amalYubor("stt", 1.0, std::nullopt, 1.0, "cpu");
    stat.amalYubor("stt", 1.0, std::nullopt, 1.0, "cpu");
    // The calls have returned while the server holds the first post unanswered.
    EXPECT_TRUE(server.waitForRequests(1));
  }  // and closing the sender does not wait for the server either
  // Counted after the sender is destroyed: the posts still queued were dropped, not sent on
  // closing.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(StatistikaTest, EndlessAnswerIsNotRead) {
  server.setHandler([](const HttpTestRequest&) {
    HttpTestResponse r;
    // A piece of 64 KiB is repeated up to 256 MiB. The 32 MiB bound below leaves ample room for
    // socket buffers while still failing if the client reads the answer through.
    r.pieces = {{std::string(64 << 10, 'x')}};
    r.repeatUpTo = std::size_t{256} << 20;
    return r;
  });
  Statistika stat(server.url(), sozlamalar, soat, "riscv64", "Linux 6.1.0-test");
  stat.pingYubor();
  ASSERT_TRUE(server.waitForClientToLeave());
  // What the kernel's socket buffers took before the close, nothing like the whole answer.
  EXPECT_LT(server.repeatedBytesSent(), std::size_t{32} << 20);
}

TEST_F(StatistikaTest, NoAddressSendsNothing) {
  Statistika stat("", sozlamalar, soat, "riscv64", "Linux 6.1.0-test");
  stat.pingYubor();
  // The time of the ping is stored even without an address, but neither call makes an install id.
  EXPECT_EQ(sozlamalar.real("oxirgiTekshiruv"), soat.wall());
  stat.amalYubor("stt", 1.0, std::nullopt, 1.0, "cpu");
  EXPECT_FALSE(sozlamalar.has("ornatmaID"));
}

TEST(Statistika, MemoryInWholeGibibytes) {
  const double gib = 1073741824.0;
  EXPECT_EQ(Statistika::gigabayt(8 * gib), 8);
  // Rounds to the nearest whole number with halves going up, so 12.5 gives 13 and 12.49 gives 12.
  EXPECT_EQ(Statistika::gigabayt(12.5 * gib), 13);
  EXPECT_EQ(Statistika::gigabayt(12.49 * gib), 12);
}

}  // namespace
}  // namespace zarvo
