#include "app/sway_session.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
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
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

SwaySession::SwaySession(const std::string& extraConfig) {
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
  const auto config = dir_.path() / "config";
  std::ofstream(config) << "xwayland force\n"
                        << "exec sh -c " << shellQuoted("xhost +si:localuser:" + userName() + " && env > " +
                                                        envFile.string() + ".tmp && mv " + envFile.string() +
                                                        ".tmp " + envFile.string())
                        << "\n"
                        << extraConfig << "\n";
  std::vector<std::string> argv;
  if (root) argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--pdeathsig=TERM"};
  const char* path = std::getenv("PATH");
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
  if (!wayland.empty()) wayland_ = (run / wayland).string();
  if (!up || display_.empty() || ipc_.empty() || wayland_.empty())
    why_ = "sway did not come up with XWayland (are the packages sway, xwayland and x11-xserver-utils "
           "installed?):\n" + fileText(log);
}

SwaySession::~SwaySession() { stopDaemon(sway_); }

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

}  // namespace zarvo::test
