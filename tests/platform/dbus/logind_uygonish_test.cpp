// Waking from sleep over a private D-Bus daemon that stands in for the system bus.
#include "platform/dbus/logind_uygonish.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <string>

namespace zarvo {
namespace {

// A session-type bus daemon of its own, ended with the test.
struct ShaxsiyBus {
  std::string manzil;
  pid_t pid = 0;
  ShaxsiyBus() {
    FILE* f = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (!f) return;
    char qator[512];
    if (std::fgets(qator, sizeof qator, f)) manzil = std::string(qator, std::strcspn(qator, "\n"));
    if (std::fgets(qator, sizeof qator, f)) pid = static_cast<pid_t>(std::atoi(qator));
    ::pclose(f);
  }
  ~ShaxsiyBus() {
    if (pid > 0) ::kill(pid, SIGTERM);
  }
};

TEST(LogindUygonish, RunsTheJobOnWakingOnly) {
  int argc = 1;
  char nom[] = "test";
  char* argv[] = {nom, nullptr};
  QCoreApplication ilova(argc, argv);
  ShaxsiyBus bus;
  ASSERT_FALSE(bus.manzil.empty()) << "dbus-daemon did not start";

  int uygonishlar = 0;
  LogindUygonish kuzatuvchi([&] { ++uygonishlar; }, bus.manzil);
  ASSERT_TRUE(kuzatuvchi.ulandimi());

  QDBusConnection logind = QDBusConnection::connectToBus(QString::fromStdString(bus.manzil), "sahta-logind");
  ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));
  auto yubor = [&](bool ketyapti) {
    QDBusMessage m = QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                                "PrepareForSleep");
    m << ketyapti;
    ASSERT_TRUE(logind.send(m));
  };
  yubor(true);
  yubor(false);
  QElapsedTimer t;
  t.start();
  while (uygonishlar == 0 && t.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_EQ(uygonishlar, 1);
  QDBusConnection::disconnectFromBus("sahta-logind");
}

}  // namespace
}  // namespace zarvo
