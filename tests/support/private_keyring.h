// PrivateKeyring: a D-Bus session bus of the test's own (no activatable services) with, unless asked
// otherwise, a gnome-keyring-daemon serving the Secret Service on it, its login keyring created and
// unlocked with a password under the process's temporary HOME. DBUS_SESSION_BUS_ADDRESS points at it
// for the object's life. Both daemons end with the object, or with the test process if it dies.
// One per process: GLib keeps its session-bus connection for the process's life.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "support/temp_home.h"

namespace zarvo::test {

class PrivateKeyring {
 public:
  explicit PrivateKeyring(bool withSecretService = true);
  ~PrivateKeyring();
  PrivateKeyring(const PrivateKeyring&) = delete;
  PrivateKeyring& operator=(const PrivateKeyring&) = delete;

  const std::string& address() const { return address_; }

  // Stops the Secret Service's process (SIGSTOP), as a hung daemon: its bus name stays, calls to it
  // get no answer. resumeSecretService() lets it go on (SIGCONT); the destructor does too.
  void pauseSecretService();
  void resumeSecretService();

 private:
  TempDir dir_;
  std::string address_;
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
  std::unique_ptr<ScopedEnv> env_;
};

}  // namespace zarvo::test
