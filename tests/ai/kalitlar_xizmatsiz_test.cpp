// Keys when there is no Secret Service: every call answers that kind, one log line each, no hang.
#include <gtest/gtest.h>

#include <algorithm>

#include "ai/kalitlar.h"
#include "support/log_oku.h"
#include "support/private_keyring.h"

namespace zarvo {
namespace {

void hammasiMuvaffaqiyatsiz() {
  const std::size_t oldin = test::logMatni().size();
  const auto oqildi = Kalitlar::oqi("openai");
  const auto saqlandi = Kalitlar::saqla("openai", "sk-yashirin");
  const auto ochirildi = Kalitlar::ochir("openai");
  ASSERT_FALSE(oqildi);
  ASSERT_FALSE(saqlandi);
  ASSERT_FALSE(ochirildi);
  // No service is its own kind, not "no key stored" and not a refusal.
  EXPECT_EQ(oqildi.error().kind, Kalitlar::Xato::xizmatYoq);
  EXPECT_EQ(saqlandi.error().kind, Kalitlar::Xato::xizmatYoq);
  EXPECT_EQ(ochirildi.error().kind, Kalitlar::Xato::xizmatYoq);
  const std::string yangi = test::logMatni().substr(oldin);
  EXPECT_EQ(std::count(yangi.begin(), yangi.end(), '\n'), 3) << yangi;
  EXPECT_NE(yangi.find("keychain: oʻqish xatosi, kod "), std::string::npos) << yangi;
  EXPECT_NE(yangi.find("keychain: saqlash xatosi, kod "), std::string::npos) << yangi;
  EXPECT_NE(yangi.find("keychain: oʻchirish xatosi, kod "), std::string::npos) << yangi;
  EXPECT_EQ(yangi.find("sk-yashirin"), std::string::npos);
}

// First: GLib keeps the session bus once it has found one.
TEST(KalitlarXizmatsiz, NoSessionBusAtAll) {
  test::TempDir run;
  test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  test::ScopedEnv display("DISPLAY", std::nullopt);  // no X11 autolaunch of a bus either
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", run.path().string());
  hammasiMuvaffaqiyatsiz();
}

TEST(KalitlarXizmatsiz, BusWithoutSecretService) {
  test::PrivateKeyring bus(/*withSecretService=*/false);
  hammasiMuvaffaqiyatsiz();
}

}  // namespace
}  // namespace zarvo
