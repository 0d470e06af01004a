// StandInPortal: tests/support/portal_standin.py serving the desktop portal with scripted answers on
// a private bus of its own, or on the bus given (see that file for the script's keys and the calls
// it records), for the tests of the portal clients. pump() runs the Qt event loop (the process's QCoreApplication) until
// a condition holds. One per test; the stand-in and its bus end with the object.
#pragma once

#include <sys/types.h>

#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/dbus/private_bus.h"
#include "support/temp_home.h"

namespace zarvo::test {

class StandInPortal {
 public:
  explicit StandInPortal(const std::string& script = "{}", const std::string& busAddress = {});
  ~StandInPortal();
  StandInPortal(const StandInPortal&) = delete;
  StandInPortal& operator=(const StandInPortal&) = delete;

  // Whether the stand-in has its name on the bus.
  bool ready() const { return ready_; }
  const std::string& address() const { return address_; }
  // The calls it took so far, oldest first; with a method name, only that method's.
  std::vector<nlohmann::json> calls(const std::string& method = {}) const;
  // Calls the stand-in's control interface: CloseSessions, Activate, ChangeTrigger(arg), Quit.
  void control(const QString& method, const QString& arg = {});
  // Ends the stand-in: the portal leaves the bus.
  void stop();

 private:
  TempDir dir_;
  std::unique_ptr<PrivateBus> ownBus_;
  std::string address_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Runs the Qt event loop until done() or `seconds` have passed; done()'s last value.
bool pump(const std::function<bool()>& done, double seconds = 10.0);

}  // namespace zarvo::test
