/*
 * Runs a scripted Python portal for tests, steers it and reads back the calls it logged. The
 * constructor uses the given bus, or starts a private one if the address is empty, and waits for
 * the portal's ready file. calls() parses the log afresh each time, control() talks to the portal
 * over a connection of its own, and pump() runs the Qt event loop so that the tested clients
 * receive their replies.
 */
#include "platform/dbus/standin_portal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QTimer>
#include <fstream>

#include "support/daemon.h"

namespace zarvo::test {

StandInPortal::StandInPortal(const std::string& script, const std::string& busAddress) : address_(busAddress) {
  if (address_.empty()) {
    ownBus_ = std::make_unique<PrivateBus>();
    address_ = ownBus_->address;
  }
  if (address_.empty()) return;
  const auto ready = dir_.path() / "ready";
  pid_ = spawnDaemon({"/usr/bin/python3", ZARVO_PORTAL_STANDIN, "--script", script, "--log", (dir_.path() / "calls").string(),
                      "--ready", ready.string()},
                     -1, (dir_.path() / "standin.log").string(), {{"DBUS_SESSION_BUS_ADDRESS", address_}});
  ready_ = waitForDaemon([&] { return std::filesystem::exists(ready); }, 20);
}

StandInPortal::~StandInPortal() {
  stop();
  QDBusConnection::disconnectFromBus("standin-control");
}

void StandInPortal::stop() { stopDaemon(pid_); }

std::vector<nlohmann::json> StandInPortal::calls(const std::string& method) const {
  std::vector<nlohmann::json> out;
  std::ifstream in(dir_.path() / "calls");
  for (std::string line; std::getline(in, line);) {
    auto call = nlohmann::json::parse(line);
    // An empty method name selects every call.
    if (method.empty() || call.value("method", "") == method) out.push_back(std::move(call));
  }
  return out;
}

void StandInPortal::control(const QString& method, const QString& arg) {
  QDBusConnection c = QDBusConnection::connectToBus(QString::fromStdString(address_), "standin-control");
  QDBusMessage m = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/org/zarvo/StandIn",
                                                  "org.zarvo.StandIn", method);
  // Only a null string means "no argument"; an empty one that is not null is still sent.
  if (!arg.isNull()) m << arg;
  c.call(m);
}

// Asks done() at once, then every 10 ms inside the event loop. The last call decides the result,
// so running out of time gives false unless the condition holds by then.
bool pump(const std::function<bool()>& done, double seconds) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(10);
  QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

}  // namespace zarvo::test
