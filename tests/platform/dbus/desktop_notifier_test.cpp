// Desktop notices over a private bus: to a stand-in notification server, and to a bus with none.
#include "platform/dbus/desktop_notifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "platform/dbus/bildirishnoma_serveri.h"
#include "support/log_oku.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

// Waits up to ten seconds for the condition while running Qt's events, without which the D-Bus
// answers would not be handled. The condition is asked once more at the end, so one that comes
// true at the deadline still counts.
bool kut(const std::function<bool()>& shart) {
  QElapsedTimer t;
  t.start();
  while (!shart() && t.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return shart();
}

TEST(DesktopNotifier, SendsTheNoticeAndLogsWhereNoServerTakesIt) {
  test::TempHome home;
  test::BildirishnomaServeri server(ZARVO_SAHTA_BILDIRISHNOMA);
  {
    test::LogKuzatuvchi log;
    DesktopNotifier n(server.manzil());
    n.notify("Sarlavha", "Bir qator matn");
    ASSERT_TRUE(kut([&] { return log.yangi().find("bildirishnoma koʻrsatildi (1)") != std::string::npos; })) << log.yangi();
    EXPECT_EQ(server.bildirishnomalar(), (std::vector<std::pair<std::string, std::string>>{{"Sarlavha", "Bir qator matn"}}));
  }
  {
    SCOPED_TRACE("no bus at the address");
    test::TempDir papka;
    test::LogKuzatuvchi log;
    // Nothing is ever made at this path in the fresh directory, so no connection can succeed.
    const std::string bus = "unix:path=" + (papka.path() / "yoq").string();
    DesktopNotifier n(bus);
    n.notify("Sarlavha", "Matn");
    EXPECT_TRUE(kut([&] { return log.yangi().find("bildirishnoma koʻrsatilmadi: ") != std::string::npos; })) << log.yangi();
  }
}

}  // namespace
}  // namespace zarvo
