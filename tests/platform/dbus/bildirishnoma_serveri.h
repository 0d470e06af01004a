// BildirishnomaServeri: a private session bus (PrivateBus) with a stand-in desktop notification
// server on it: the program `dastur` (tests/platform/dbus/sahta_bildirishnoma), which takes the name
// org.freedesktop.Notifications and writes down every notice it is sent. Both end with the object.
// Throws std::runtime_error when either does not start.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/dbus/private_bus.h"
#include "support/temp_home.h"

namespace zarvo::test {

class BildirishnomaServeri {
 public:
  explicit BildirishnomaServeri(const std::string& dastur);
  ~BildirishnomaServeri();
  BildirishnomaServeri(const BildirishnomaServeri&) = delete;
  BildirishnomaServeri& operator=(const BildirishnomaServeri&) = delete;

  // The bus's address, for DBUS_SESSION_BUS_ADDRESS.
  const std::string& manzil() const { return bus_.address; }
  // The notices received so far, in order, as {summary, body}.
  std::vector<std::pair<std::string, std::string>> bildirishnomalar() const;

 private:
  TempDir papka_;
  PrivateBus bus_;
  pid_t server_ = -1;
};

}  // namespace zarvo::test
