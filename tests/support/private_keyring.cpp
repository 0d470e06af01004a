/*
 * Builds a throwaway D-Bus session in stages, each needing the one before: a bus configuration is
 * written, dbus-daemon starts from it, and the environment is pointed at its socket. Unless the
 * caller declines, gnome-keyring-daemon then joins that bus and gets its password through a pipe.
 * Both daemons are polled for up to ten seconds, and a time-out throws. Destruction runs the other
 * way, keyring before bus.
 */
#include "support/private_keyring.h"

#include <fcntl.h>
#include <signal.h>
#include <gio/gio.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <vector>

#include "support/daemon.h"

namespace zarvo::test {
namespace {

// Each call opens and closes its own connection instead of the shared session one. A failed
// connection, an error reply or a two-second time-out all give false, so a poller simply tries
// again.
bool nameHasOwner(const std::string& address, const char* name) {
  GDBusConnection* c = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!c) return false;
  GVariant* r = g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                            G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  gboolean owned = FALSE;
  if (r) {
    g_variant_get(r, "(b)", &owned);
    g_variant_unref(r);
  }
  g_dbus_connection_close_sync(c, nullptr, nullptr);
  g_object_unref(c);
  return owned;
}

}  // namespace

PrivateKeyring::PrivateKeyring(bool withSecretService) {
  const auto root = dir_.path();
  std::filesystem::create_directories(root / "services");
  std::filesystem::create_directories(root / "run");
  std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
  const auto socket = root / "bus";
  {
    // The enclosing block closes the stream, so the whole file is on disk before dbus-daemon reads
    // it.
    std::ofstream conf(root / "bus.conf");
    conf << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path="
         << socket.string() << "</listen><servicedir>" << (root / "services").string()
         << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  }
  bus_ = spawnDaemon({"dbus-daemon", "--config-file=" + (root / "bus.conf").string(), "--nofork"}, -1,
               (root / "bus.log").string());
  if (!waitForDaemon([&] { return std::filesystem::exists(socket); }, 10)) throw std::runtime_error("dbus-daemon did not start");
  address_ = "unix:path=" + socket.string();
  env_ = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", address_);
  if (!withSecretService) return;

  // A non-empty password: with an empty one the daemon wants a graphical prompt.
  int pipeFds[2];
  // Close-on-exec keeps the write end out of the daemon, which would otherwise hold its own input
  // open and never see its end.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  keyring_ = spawnDaemon({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, pipeFds[0],
                   (root / "keyring.log").string(),
                   {{"XDG_RUNTIME_DIR", (root / "run").string()}, {"DBUS_SESSION_BUS_ADDRESS", address_}});
  ::close(pipeFds[0]);
  const char password[] = "sinov-paroli";
  // The terminating NUL is left out: sizeof is 13 here and 12 bytes are sent. Closing the write
  // end then marks the end of the password.
  if (::write(pipeFds[1], password, sizeof password - 1) < 0) throw std::runtime_error("password not written");
  ::close(pipeFds[1]);
  if (!waitForDaemon([&] { return nameHasOwner(address_, "org.freedesktop.secrets"); }, 10))
    throw std::runtime_error("gnome-keyring-daemon did not start");
}

void PrivateKeyring::pauseSecretService() {
  // The guard matters because kill() with -1 signals every process it may, and -1 is the value
  // when no keyring was started.
  if (keyring_ > 0) ::kill(keyring_, SIGSTOP);
}

void PrivateKeyring::resumeSecretService() {
  if (keyring_ > 0) ::kill(keyring_, SIGCONT);
}

PrivateKeyring::~PrivateKeyring() {
  // A stopped process does not act on a signal such as SIGTERM until it is continued, so this
  // precedes stopDaemon.
  resumeSecretService();
  // GLib ends a process whose shared session bus goes away unless told otherwise.
  if (GDBusConnection* c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    // Must happen while the bus still runs; env_ is still alive here too, since members go after
    // this body.
    g_dbus_connection_set_exit_on_close(c, FALSE);
    g_object_unref(c);
  }
  stopDaemon(keyring_);
  stopDaemon(bus_);
}

}  // namespace zarvo::test
