// Waking from sleep over a private D-Bus daemon that stands in for the system bus.
#include "platform/dbus/logind_uygonish.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <string>

#include "platform/dbus/private_bus.h"

namespace zarvo {
namespace {

TEST(LogindUygonish, RunsTheJobOnWakingOnly) {
  test::PrivateBus bus;
  ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start";

  int uygonishlar = 0;
  LogindUygonish kuzatuvchi([&] { ++uygonishlar; }, bus.address);
  ASSERT_TRUE(kuzatuvchi.ulandimi());

  // A second connection to the same bus plays logind. It takes logind's well-known name, under
  // which the signals below are sent.
  QDBusConnection logind = QDBusConnection::connectToBus(QString::fromStdString(bus.address), "sahta-logind");
  ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
  auto yubor = [&](bool ketyapti) {
    QDBusMessage m = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                "PrepareForSleep");
    m << ketyapti;
    ASSERT_TRUE(logind.send(m));
  };
  // PrepareForSleep carries true before the sleep and false after waking, so of these two signals
  // only the second may run the job.
  yubor(true);
  yubor(false);
  QElapsedTimer t;
  t.start();
  while (uygonishlar == 0 && t.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  // The loop above stops at the first call; this further round of events lets a wrong second one
  // show before the count is checked.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_EQ(uygonishlar, 1);
  QDBusConnection::disconnectFromBus("sahta-logind");
}

}  // namespace
}  // namespace zarvo
