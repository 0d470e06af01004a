/*
 * Starts a private headless sway for tests, reads back the addresses its clients need, and lets
 * tests drive it through command-line tools. The constructor prepares folders, a FIFO and a
 * config, spawns sway, then waits for an environment file that sway's startup command writes; a
 * failed step leaves its reason in why_, which ok() tests. Meanwhile a relay thread turns numbers
 * from the FIFO into shell commands and counts them in an atomic. SeatKeyboard ties a helper
 * process's life to a pipe held open here.
 */
#include "app/sway_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/sway/sway_ipc.h"
#include "support/daemon.h"
#include "support/file_text.h"

namespace zarvo::test {
namespace {

// The value of name in env(1)'s output, or empty.
std::string envValue(const std::string& envOutput, const std::string& name) {
  std::istringstream lines(envOutput);
  // The match must start the line and include "=", so asking for DISPLAY does not pick up
  // WAYLAND_DISPLAY=wayland-1.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  return {};
}

std::string userName() {
  const passwd* pw = ::getpwuid(::geteuid());
  return pw ? pw->pw_name : std::to_string(::geteuid());
}

// Quoted for sh.
std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  // A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

SwaySession::SwaySession(std::vector<Binding> bindings) : bindings_(std::move(bindings)) {
  const bool root = ::geteuid() == 0;
  const auto run = dir_.path() / "run";
  const auto home = dir_.path() / "home";
  std::filesystem::create_directory(run);
  std::filesystem::create_directory(home);
  ::chmod(run.c_str(), 0700);
  if (root) {
    // nobody passes through the session's folder and owns its runtime folder and home.
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
      why_ = "there is no user nobody to run sway as";
      return;
    }
    ::chmod(dir_.path().c_str(), 0755);
    if (::chown(run.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
        ::chown(home.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
      why_ = "the runtime folder could not be given to nobody";
      return;
    }
  }
  const auto envFile = run / "env";
  const auto fifo = dir_.path() / "bindings";
  // sway's user writes the bindings' numbers; this process alone reads them.
  if (::mkfifo(fifo.c_str(), 0600) != 0 || ::chmod(fifo.c_str(), 0622) != 0) {
    why_ = "the bindings' FIFO could not be made";
    return;
  }
  // Opened for reading and writing, the FIFO does not block here waiting for a writer, and it does
  // not report end of file each time a binding's echo closes its end.
  fifo_ = UniqueFd(::open(fifo.c_str(), O_RDWR | O_CLOEXEC));
  stop_ = UniqueFd(::eventfd(0, EFD_CLOEXEC));
  relay_ = std::thread([this] { relayBindings(); });
  const auto config = dir_.path() / "config";
  std::ofstream out(config);
  // The environment goes to a .tmp file that mv renames, so once the env file exists it is
  // complete, and xhost has already succeeded.
  out << "xwayland force\n"
      << "exec sh -c "
      << shellQuoted("xhost +si:localuser:" + userName() + " && env > " + envFile.string() + ".tmp && mv " +
                     envFile.string() + ".tmp " + envFile.string())
      << "\n";
  // The first binding, on Ctrl+Alt+d, becomes "bindsym --no-repeat Ctrl+Alt+d exec echo 0 >
  // <fifo>"; the number is the index relayBindings() looks up.
  for (std::size_t i = 0; i < bindings_.size(); ++i)
    out << "bindsym --no-repeat " << bindings_[i].keys << " exec echo " << i << " > " << fifo.string() << "\n";
  out.close();
  std::vector<std::string> argv;
  if (root) argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--pdeathsig=TERM"};
  const char* path = std::getenv("PATH");
  // env -i drops this process's variables, so sway does not see the DISPLAY or WAYLAND_DISPLAY of
  // the session the tests run in.
  for (const std::string& a :
       {std::string("env"), std::string("-i"), "HOME=" + home.string(), "XDG_RUNTIME_DIR=" + run.string(),
        "PATH=" + std::string(path ? path : "/usr/bin:/bin"), std::string("WLR_BACKENDS=headless"),
        std::string("WLR_LIBINPUT_NO_DEVICES=1"), std::string("WLR_RENDERER=pixman"), std::string("sway"),
        std::string("-c"), config.string()})
    argv.push_back(a);
  const auto log = dir_.path() / "sway.log";
  sway_ = spawnDaemon(argv, -1, log.string());

  const bool up = waitForDaemon([&] { return std::filesystem::exists(envFile); }, 60);
  const std::string env = fileText(envFile);
  display_ = envValue(env, "DISPLAY");
  ipc_ = envValue(env, "SWAYSOCK");
  const std::string wayland = envValue(env, "WAYLAND_DISPLAY");
  // sway gives a name relative to its own runtime folder, which clients here do not share. An
  // empty name stays empty so that the check below catches it.
  if (!wayland.empty()) wayland_ = (run / wayland).string();
  if (!up || display_.empty() || ipc_.empty() || wayland_.empty())
    why_ = "sway did not come up with XWayland (are the packages sway, xwayland and x11-xserver-utils "
           "installed?):\n" + fileText(log);
}

SwaySession::~SwaySession() {
  // sway stops first, so no new bindings fire while the relay ends. The join waits for a command
  // that is still running.
  stopDaemon(sway_);
  if (relay_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(stop_.get(), &one, sizeof one);
    relay_.join();
  }
}

void SwaySession::relayBindings() {
  std::string pending;
  for (;;) {
    pollfd p[2] = {{fifo_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
    if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
    // The stop event is checked before the FIFO, so numbers still unread at shutdown are dropped.
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    char buf[64];
    const ssize_t n = ::read(fifo_.get(), buf, sizeof buf);
    if (n > 0) pending.append(buf, static_cast<std::size_t>(n));
    // A read may end mid-line; the remainder stays in pending until its newline arrives.
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      // Starting from an out-of-range index makes text that does not parse fail the check below,
      // since from_chars leaves i unchanged on error.
      std::size_t i = bindings_.size();
      std::from_chars(pending.data(), pending.data() + end, i);
      if (i >= bindings_.size()) continue;
      // Commands run one at a time, and the count rises after each ends, whatever its exit status.
      [[maybe_unused]] const int status = std::system(bindings_[i].command.c_str());
      ++bindingsRun_;
    }
  }
}

std::vector<std::pair<std::string, std::string>> SwaySession::env() const {
  return {{"DISPLAY", display_},
          {"WAYLAND_DISPLAY", wayland_},
          {"SWAYSOCK", ipc_},
          {"XDG_CURRENT_DESKTOP", "sway"},
          {"XDG_SESSION_TYPE", "wayland"}};
}

bool SwaySession::command(const std::string& command) const {
  const std::string line = "swaymsg -q -s " + shellQuoted(ipc_) + " " + shellQuoted(command);
  return std::system(line.c_str()) == 0;
}

bool SwaySession::waitForFocus(SwayFocus kind, double seconds) const {
  return waitForDaemon([&] { return askSwayFocus(ipc_, std::chrono::seconds(2)) == kind; }, seconds);
}

bool SwaySession::press(const std::string& chord) const {
  const std::string line =
      shellQuoted(ZARVO_VIRTUAL_KEYS) + " --display " + shellQuoted(wayland_) + " press " + shellQuoted(chord);
  return std::system(line.c_str()) == 0;
}

SeatKeyboard::SeatKeyboard(const SwaySession& sway) {
  int fds[2];
  // Close-on-exec keeps the helper from inheriting the write end, which would stop it from ever
  // seeing its input close.
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  UniqueFd in(fds[0]);
  hold_ = UniqueFd(fds[1]);
  // It holds its keyboard until its standard input closes.
  pid_ = spawnDaemon({ZARVO_VIRTUAL_KEYS, "--display", sway.waylandDisplay(), "hold"}, in.get(),
                     (dir_.path() / "keys.log").string());
}

SeatKeyboard::~SeatKeyboard() {
  // Closing the write end first gives the helper its end of input before stopDaemon is called.
  hold_ = UniqueFd();
  stopDaemon(pid_);
}

bool SeatKeyboard::ready() const {
  return waitForDaemon([&] { return fileText(dir_.path() / "keys.log").find("ready") != std::string::npos; }, 20);
}

}  // namespace zarvo::test
