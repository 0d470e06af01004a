/*
 * Gives audio tests sound sources and servers they can steer. Sources are loaded and unloaded by
 * running pactl, whose printed module number is kept as the handle for unloading. A relay thread
 * takes one client, waits for a flag, then copies bytes between it and the real server; object and
 * thread signal through two atomic flags, and the thread is joined before its listener is closed.
 * A separate daemon can be run from a generated start script and is probed by connecting to its
 * socket.
 */
#include "audio/pulse_sinov.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/atomic_file.h"
#include "core/yollar.h"
#include "support/daemon.h"

namespace zarvo::test {

namespace fs = std::filesystem;

std::string pulseSoketi() {
  const char* server = std::getenv("PULSE_SERVER");
  std::string s = server ? server : "";
  // Searching from position 0 only makes this a prefix test: "unix:/run/x" passes and yields
  // "/run/x". An unset variable has become an empty string and fails here too.
  if (s.rfind("unix:", 0) != 0) {
    ADD_FAILURE() << "PULSE_SERVER does not name the test sound server; run scripts/test, or source "
                     "scripts/services/pulseaudio.sh first";
    return {};
  }
  return s.substr(5);
}

std::string pactl(const std::string& args) {
  std::string out;
  // The shell parses args, so special characters need quoting by the caller. Error text joins the
  // result, which lets a failed command show its reason.
  FILE* p = ::popen(("pactl " + args + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  return out;
}

SinusManba::SinusManba(int chastota) {
  // The process id separates test programs running side by side; the counter separates sources
  // within one.
  static std::atomic<int> sanoq{0};
  nom_ = "sinov_" + std::to_string(::getpid()) + "_" + std::to_string(sanoq++);
  pulseSoketi();
  modul_ = pactl("load-module module-sine-source source_name=" + nom_ +
                 " frequency=" + std::to_string(chastota) + " rate=16000");
  while (!modul_.empty() && (modul_.back() == '\n' || modul_.back() == ' ')) modul_.pop_back();
  // Checked apart from the digits, because an empty string has no non-digit and would pass the
  // next line. A good load prints a number such as "23", an error prints words.
  EXPECT_FALSE(modul_.empty());
  EXPECT_EQ(modul_.find_first_not_of("0123456789"), std::string::npos) << modul_;
}

SinusManba::~SinusManba() { olibTashla(); }

void SinusManba::olibTashla() {
  if (modul_.empty()) return;
  pactl("unload-module " + modul_);
  // Forgetting the number makes a later call, the destructor's included, do nothing.
  modul_.clear();
}

namespace {

// Binds and listens when tingla is true, otherwise connects. The caller owns the returned
// descriptor; -1 means failure, with nothing left open.
int unixSoket(const fs::path& yol, bool tingla) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", yol.c_str());
  auto* a = reinterpret_cast<sockaddr*>(&addr);
  int r = tingla ? (::bind(fd, a, sizeof addr) == 0 ? ::listen(fd, 4) : -1) : ::connect(fd, a, sizeof addr);
  if (r != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// The real address is read here, before a test points PULSE_SERVER at manzil(); read later, it
// would lead the relay to itself.
UshlabTuruvchiSoket::UshlabTuruvchiSoket() : haqiqiy_(pulseSoketi()) {
  char shablon[] = "/tmp/zarvo-ushlab.XXXXXX";
  papka_ = ::mkdtemp(shablon);
  yol_ = papka_ / "native";
  writeFileAtomically(mijozSozlamasi(), "enable-shm = no\nenable-memfd = no\n");
  tinglovchi_ = unixSoket(yol_, true);
  EXPECT_GE(tinglovchi_, 0);
  ip_ = std::thread([this] { ishla(); });
}

UshlabTuruvchiSoket::~UshlabTuruvchiSoket() {
  toxta_ = true;
  // The thread still polls the listener until it sees the flag, at most about one 20 ms wait later
  // when idle, so closing must follow the join.
  ip_.join();
  if (tinglovchi_ >= 0) ::close(tinglovchi_);
  fs::remove_all(papka_);
}

void UshlabTuruvchiSoket::ishla() {
  int mijoz = -1;
  while (!toxta_ && mijoz < 0) {
    pollfd p{tinglovchi_, POLLIN, 0};
    // The kernel completes a client's connect from the listen queue, so what the client sends
    // simply waits in the socket until the relay reads it.
    if (::poll(&p, 1, 20) > 0) mijoz = ::accept4(tinglovchi_, nullptr, nullptr, SOCK_CLOEXEC);
  }
  while (!toxta_ && !ulansin_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  int server = toxta_ ? -1 : unixSoket(haqiqiy_, false);
  while (!toxta_ && mijoz >= 0 && server >= 0) {
    pollfd p[2] = {{mijoz, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(p, 2, 20) <= 0) continue;
    bool tamom = false;
    for (int i = 0; i < 2 && !tamom; ++i) {
      // Hang-ups and errors set revents as well; the read then returns 0 or less and ends the
      // relay.
      if (!p[i].revents) continue;
      char buf[65536];
      ssize_t n = ::read(p[i].fd, buf, sizeof buf);
      if (n <= 0) tamom = true;
      // A send may take only part: of 10 bytes, 6 may go first and the remaining 4 on the next
      // turn.
      for (ssize_t y = 0; !tamom && y < n;) {
        // The client may have hung up already: a broken pipe must end the relay, not the test.
        ssize_t k = ::send(p[1 - i].fd, buf + y, static_cast<size_t>(n - y), MSG_NOSIGNAL);
        if (k <= 0) tamom = true;
        y += k;
      }
    }
    if (tamom) break;
  }
  if (mijoz >= 0) ::close(mijoz);
  if (server >= 0) ::close(server);
}

PrivatePulse::PrivatePulse(const std::vector<std::string>& lines) {
  const fs::path dir = dir_.path();
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all);
  std::string script;
  for (const auto& l : lines) script += l + "\n";
  // Last, so that a client that can connect finds everything above loaded.
  script += "load-module module-native-protocol-unix auth-anonymous=1 socket=" + (dir / "native").string() + "\n";
  EXPECT_TRUE(writeFileAtomically(dir / "default.pa", script));
  pid_ = spawnDaemon({"pulseaudio", "-n", "-F", (dir / "default.pa").string(), "--exit-idle-time=-1",
                      "--daemonize=no", "--disallow-exit", "--realtime=no", "--high-priority=no",
                      "--use-pid-file=no", "--log-target=stderr"},
                     -1, (dir / "daemon.log").string(),
                     // Off the session bus: a second daemon there finds its name taken and ends.
                     {{"HOME", dir.string()},
                      {"XDG_RUNTIME_DIR", (dir / "run").string()},
                      {"XDG_CONFIG_HOME", (dir / "config").string()},
                      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()}});
  const bool ready = waitForDaemon(
      [&] {
        const int fd = unixSoket(dir / "native", false);
        if (fd >= 0) ::close(fd);
        return fd >= 0;
      },
      20);
  EXPECT_TRUE(ready) << "pulseaudio did not start; see " << (dir / "daemon.log");
}

PrivatePulse::~PrivatePulse() {
  stopDaemon(pid_);
  // The daemon's own words go with the failure: its folder goes with the object.
  if (::testing::Test::HasFailure()) {
    std::ifstream log(dir_.path() / "daemon.log");
    std::cerr << "pulseaudio's log:\n" << log.rdbuf() << "\n";
  }
}

double chastotasi(const std::vector<float>& s) {
  if (s.size() < 2) return 0;
  int otishlar = 0;
  for (size_t i = 1; i < s.size(); ++i) otishlar += (s[i - 1] < 0) != (s[i] < 0);
  // A sine crosses zero twice a period: 16000 samples with 880 crossings last one second and give
  // 440. Zero counts as positive, so silence adds no crossings but lowers the result.
  return otishlar / (static_cast<double>(s.size()) / 16000.0) / 2.0;
}

}  // namespace zarvo::test
