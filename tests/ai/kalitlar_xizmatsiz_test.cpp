// Keys when there is no Secret Service: empty readings, failed writes, one log line each, no hang.
#include <gtest/gtest.h>

#include <algorithm>

#include "ai/kalitlar.h"
#include "support/log_oku.h"
#include "support/private_keyring.h"

namespace zarvo {
namespace {

void hammasiMuvaffaqiyatsiz() {
  const std::size_t oldin = test::logMatni().size();
  EXPECT_EQ(Kalitlar::oqi("openai"), "");
  EXPECT_NE(Kalitlar::saqla("openai", "sk-yashirin"), 0);
  EXPECT_NE(Kalitlar::ochir("openai"), 0);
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
