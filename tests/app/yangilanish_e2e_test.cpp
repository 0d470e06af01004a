// The update banner in the running application under the test X server: a demand already stored
// shows its banner at start; ten seconds later the policy is fetched from a loopback server, its
// signature checked with the key the test gave, and the banner follows the signed demand. The test
// application logs what the banner shows (tests/app/banner_izi.cpp); screenshots of both states go
// to <build>/artefacts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/ilova_jarayoni.h"
#include "core/clock.h"
#include "core/defaults.h"
#include "core/yollar.h"
#include "platform/x11/x11_test_clients.h"
#include "support/http_test_server.h"
#include "update/imzo_yordamchi.h"

namespace zarvo {
namespace {

// Waits until the banner is seen with a message holding `parcha`; false on time-out.
bool bannerdaKut(const std::string& parcha, double soniya = 20) {
  return test::waitFor(
      [&] {
        const std::string log = test::logMatni();
        for (std::size_t i = log.find("banner: «"); i != std::string::npos; i = log.find("banner: «", i + 1)) {
          if (log.substr(i, log.find('\n', i) - i).find(parcha) != std::string::npos) return true;
        }
        return false;
      },
      soniya);
}

TEST(YangilanishE2E, TheSignedPolicysDemandShowsItsBannerInTheWindow) {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
  test::IlovaMuhiti muhit;
  test::KalitJufti kalit;
  const std::string manifest =
      R"({"platforma":"linux","versiya":"99.0.0","min_versiya":"99.0.0","majburiy_muhlat_soat":48})";
  test::HttpTestServer server{[&](const test::HttpTestRequest& r) {
    if (r.target == "/v1/yangilanish/linux.json")
      return test::HttpTestResponse::text(200, kalit.konvert(manifest), "application/json");
    return test::HttpTestResponse::text(404, "");
  }};
  // The loopback server is reached directly, not through the closed proxy the runs are given.
  test::ScopedEnv noProxy("no_proxy", "127.0.0.1");
  test::ScopedEnv siyosat("ZARVO_SINOV_SIYOSAT", server.url());
  test::ScopedEnv kalitEnv("ZARVO_SINOV_KALIT", test::base64(kalit.ochiq));
  {
    Defaults d(Yollar::sozlamalar());
    d.setText("yangilanish.majburiyMin", "98.0.0");
    d.setInt("yangilanish.majburiyMuhlat", 72);
    d.setDouble("yangilanish.majburiyKorilgan", Clock::system().wall() - 1);
  }

  test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {});
  ASSERT_TRUE(test::oynaniKut("Zarvo")) << test::logMatni();
  ASSERT_TRUE(bannerdaKut("Zarvo 98.0.0")) << test::logMatni();
  // Shown; the screenshot is for people to look at.
  EXPECT_TRUE(test::tinchRasm("Zarvo", "yangilanish-saqlangan.png"));

  ASSERT_TRUE(server.waitForRequests(1, 40)) << test::logMatni();
  ASSERT_TRUE(test::logdaKut("yangilanish: majburiy — Zarvo 99.0.0, muhlat 48 soat", 20)) << test::logMatni();
  ASSERT_TRUE(bannerdaKut("Zarvo 99.0.0")) << test::logMatni();
  EXPECT_TRUE(test::tinchRasm("Zarvo", "yangilanish-banner.png"));
  EXPECT_TRUE(ilova.tirikmi());
}

}  // namespace
}  // namespace zarvo
