/*
 * Keeps one running copy per user by a file lock and passes the requests of later copies to it
 * over a Unix socket. The constructor tries the lock; the copy that gets it calls tingla(), which
 * starts a thread that reads requests and posts them to the main queue. A copy that finds the lock
 * taken sends its request through ortiqchaNusxaChiqsin() and leaves. The lock, not the socket,
 * decides who is first, so a socket file left on disk misleads nobody. toggleYubor() sends a
 * toggle without taking part in the contest for the lock.
 */
#include "platform/single_instance.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "build_info.h"
#include "core/main_queue.h"
#include "core/vumra_log.h"

namespace zarvo {
namespace {

// Wire format: a verb line, then for "fayllar" each path followed by NUL (a path may hold any byte
// but NUL). The receiver answers "ok\n" once it has taken the request.
constexpr std::string_view kOldinga = "oldinga\n";
constexpr std::string_view kToggle = "toggle\n";
constexpr std::string_view kFayllar = "fayllar\n";
constexpr std::string_view kQabul = "ok\n";
// 1,048,576 bytes, verb line included; a request of exactly this size still passes.
constexpr size_t kEngKattaSorov = 1 << 20;
// The limit for the sender's whole exchange after which it stops waiting, and for the receiver's
// reading of one request.
constexpr int kKutishMs = 3000;

std::string xatoMatni() { return std::strerror(errno); }

// The folder must be a directory of this user that nobody else may enter: the socket and the lock
// live there. A missing last component is made with mode 0700.
bool papkaXavfsiz(const std::filesystem::path& papka) {
  std::error_code ec;
  std::filesystem::create_directories(papka.parent_path(), ec);
  // EEXIST is no failure yet: whatever stands there is judged by the checks below.
  if (::mkdir(papka.c_str(), 0700) != 0 && errno != EEXIST) {
    VumraLog::write("yagona nusxa: papka yaratilmadi: " + papka.string() + ": " + xatoMatni());
    return false;
  }
  // lstat() does not follow a symbolic link, so a link to a directory is refused too. Mode 0755
  // leaves 055 under the mask and is refused; 0700 leaves 0.
  struct stat st{};
  if (::lstat(papka.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0) {
    VumraLog::write("yagona nusxa: papka xavfsiz emas (egasi boshqa yoki ochiq): " + papka.string());
    return false;
  }
  return true;
}

bool sockaddrTuz(const std::filesystem::path& yol, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  const std::string s = yol.string();
  // The address was zeroed above, so a path shorter than the array keeps a NUL after it. With
  // Linux's 108 bytes, 107 fit and 108 are refused.
  if (s.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, s.data(), s.size());
  return true;
}

// Waits until fd is ready for events or the deadline passes. False on time-out or error.
bool kut(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // The remaining time is worked out anew on each pass, so an interrupting signal does not
    // extend the wait. Less than a whole millisecond left counts as passed.
    auto qoldi = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (qoldi.count() <= 0) return false;
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, static_cast<int>(qoldi.count()));
    // Also true on a hang-up or socket error; the caller's recv() then reports it.
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

// The folder the lock and the socket live in: papka, or zaxira when papka is not the user's own
// private folder; none when neither is.
std::optional<std::filesystem::path> qulfPapkasi(const std::filesystem::path& papka, const std::filesystem::path& zaxira) {
  if (papkaXavfsiz(papka)) return papka;
  if (zaxira == papka || !papkaXavfsiz(zaxira)) return std::nullopt;
  VumraLog::write("yagona nusxa: " + zaxira.string() + " ishlatiladi");
  return zaxira;
}

// Sends sorov to the copy listening on soket and waits up to kKutishMs for its receipt. The copy
// may hold the lock but not listen yet (it is still starting): connecting is retried meanwhile.
bool sorovniJonat(const std::filesystem::path& soket, const NusxaSorovi& sorov) {
  sockaddr_un addr;
  if (!sockaddrTuz(soket, addr)) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kKutishMs);
  int fd = -1;
  for (;;) {
    // Each attempt gets a fresh socket, because one whose connect() failed is not to be reused.
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0) break;
    const int err = errno;
    ::close(fd);
    fd = -1;
    // No socket file yet, nobody listening on it, or a full queue may pass while the other copy
    // starts; another error ends the attempt at once.
    if ((err != ENOENT && err != ECONNREFUSED && err != EAGAIN) || std::chrono::steady_clock::now() >= deadline) {
      VumraLog::write("ikkinchi nusxa: eski nusxaga ulanib boʻlmadi: " + std::string(std::strerror(err)));
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  timeval tv{kKutishMs / 1000, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
  const std::string data = sorovniYoz(sorov);
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  // The shutdown above marks the end of the request: ulanishniOqi() reads to the end of input
  // before it answers.
  std::string javob;
  char buf[16];
  // The deadline still counts from before connecting: if that took 2 seconds, 1 is left for the
  // receipt. The loop reads until the receiver closes, so a receipt arriving in pieces is put
  // together.
  while (sent == data.size() && kut(fd, POLLIN, deadline)) {
    ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    javob.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (javob != kQabul) {
    VumraLog::write("ikkinchi nusxa: eski nusxa soʻrovni tasdiqlamadi");
    return false;
  }
  return true;
}

}  // namespace

// A toggle wins over files, and a request with neither becomes the plain "oldinga" line. One file
// "/a" is written as "fayllar", a newline, "/a" and a NUL.
std::string sorovniYoz(const NusxaSorovi& sorov) {
  if (sorov.toggle) return std::string(kToggle);
  if (sorov.fayllar.empty()) return std::string(kOldinga);
  std::string out(kFayllar);
  for (const auto& f : sorov.fayllar) {
    out += f;
    out.push_back('\0');
  }
  return out;
}

// The inverse of sorovniYoz(). None for an unknown verb or for a file list without one absolute
// path, and the sender then gets no receipt.
std::optional<NusxaSorovi> sorovniOqi(std::string_view data) {
  if (data == kOldinga) return NusxaSorovi{};
  if (data == kToggle) return NusxaSorovi{.toggle = true};
  if (!data.starts_with(kFayllar)) return std::nullopt;
  data.remove_prefix(kFayllar.size());
  NusxaSorovi sorov;
  while (!data.empty()) {
    size_t end = data.find('\0');
    // Each path ends with a NUL, the last one too, so a rest without one is a request cut short;
    // it is refused whole.
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view yol = data.substr(0, end);
    data.remove_prefix(end + 1);
    // The sender's working folder means nothing here.
    if (!yol.starts_with('/')) {
      VumraLog::write("yagona nusxa: nisbiy yoʻl tashlandi");
      continue;
    }
    sorov.fayllar.emplace_back(yol);
  }
  if (sorov.fayllar.empty()) return std::nullopt;
  return sorov;
}

// An argument that begins with '-' is never taken as a file, known option or not.
BuyruqQatori BuyruqQatori::tahlil(int argc, const char* const* argv) {
  BuyruqQatori q;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--autostart") q.autostart = true;
    if (arg == "--toggle") q.toggle = true;
    if (arg.empty() || arg.starts_with('-')) continue;
    std::error_code ec;
    // Made absolute here, where the user's working folder is still known: "../a.wav" given in
    // /home/u becomes "/home/a.wav". Normalizing works on the text alone and does not look at the
    // disk.
    auto yol = std::filesystem::absolute(std::filesystem::path(arg), ec);
    if (!ec) q.fayllar.push_back(yol.lexically_normal().string());
  }
  return q;
}

// Ends in one of three ways: the lock is held and qulfFd_ stays open; another copy holds it and
// birinchi_ becomes false; or the lock could not be tried, birinchi_ is left as it was and the
// program can run without listening.
YagonaNusxa::YagonaNusxa(const std::filesystem::path& asosiy, const std::filesystem::path& zaxira) {
  const std::string nom = build::kBundleId;
  const std::optional<std::filesystem::path> papka = qulfPapkasi(asosiy, zaxira);
  if (!papka) return;
  soket_ = *papka / (nom + ".sock");
  const auto qulf = *papka / (nom + ".lock");
  // Opened without O_TRUNC, because at this point the file may hold the pid of a running copy.
  qulfFd_ = ::open(qulf.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (qulfFd_ < 0) {
    VumraLog::write("yagona nusxa: qulf fayli ochilmadi: " + xatoMatni());
    return;
  }
  // The kernel drops the lock when the descriptor is closed at the process's end, even after a
  // crash, so a leftover lock file blocks nobody.
  if (::flock(qulfFd_, LOCK_EX | LOCK_NB) == 0) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(qulfFd_, 0) != 0 || ::pwrite(qulfFd_, pid.data(), pid.size(), 0) != ssize_t(pid.size()))
      VumraLog::write("yagona nusxa: pid qulf fayliga yozilmadi: " + xatoMatni());
    return;
  }
  // Only EWOULDBLOCK means that another copy holds the lock.
  if (errno != EWOULDBLOCK) {
    VumraLog::write("yagona nusxa: flock ishlamadi: " + xatoMatni());
    ::close(qulfFd_);
    qulfFd_ = -1;
    return;
  }
  birinchi_ = false;
  // Zeroed and read one byte short, so strtol() finds an end: "4242" and a newline give 4242. If
  // the holder has not written its pid yet, eskiPid_ stays as it was.
  char buf[32] = {};
  ssize_t n = ::pread(qulfFd_, buf, sizeof(buf) - 1, 0);
  if (n > 0) eskiPid_ = static_cast<pid_t>(std::strtol(buf, nullptr, 10));
  ::close(qulfFd_);
  qulfFd_ = -1;
}

// The thread is stopped first, as it uses the descriptors closed below. It sleeps in poll()
// without a time limit, so the stop request alone would not wake it; the eventfd write does.
YagonaNusxa::~YagonaNusxa() {
  if (eshituvchi_.joinable()) {
    eshituvchi_.request_stop();
    const uint64_t bir = 1;
    [[maybe_unused]] auto n = ::write(toxtatishFd_, &bir, sizeof(bir));
    eshituvchi_.join();
  }
  // Requests already posted to the main queue hold only a weak pointer, and do nothing after this.
  qabul_.reset();
  // The socket goes before the lock, so a copy that takes the lock next never loses its own socket.
  if (tinglashFd_ >= 0) {
    ::close(tinglashFd_);
    ::unlink(soket_.c_str());
  }
  if (toxtatishFd_ >= 0) ::close(toxtatishFd_);
  if (qulfFd_ >= 0) ::close(qulfFd_);
}

// Does nothing without the lock or when already listening; a second callback is then dropped. On a
// failure the half-made socket is removed and the copy runs on without receiving requests.
void YagonaNusxa::tingla(std::function<void(NusxaSorovi)> qabul) {
  if (qulfFd_ < 0 || tinglashFd_ >= 0) return;
  sockaddr_un addr;
  if (!sockaddrTuz(soket_, addr)) {
    VumraLog::write("yagona nusxa: soket yoʻli juda uzun: " + soket_.string());
    return;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    VumraLog::write("yagona nusxa: soket ochilmadi: " + xatoMatni());
    return;
  }
  // A socket left by a copy that crashed; only the lock holder may remove it.
  ::unlink(soket_.c_str());
  // The mode is set before listen(), so no connection is accepted under the wider one bind() may
  // have given.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::chmod(soket_.c_str(), 0600) != 0 ||
      ::listen(fd, 8) != 0) {
    VumraLog::write("yagona nusxa: soket tinglanmadi: " + xatoMatni());
    ::close(fd);
    ::unlink(soket_.c_str());
    return;
  }
  toxtatishFd_ = ::eventfd(0, EFD_CLOEXEC);
  if (toxtatishFd_ < 0) {
    VumraLog::write("yagona nusxa: eventfd ochilmadi: " + xatoMatni());
    ::close(fd);
    ::unlink(soket_.c_str());
    return;
  }
  // The members eshit() reads are set before the thread starts.
  tinglashFd_ = fd;
  qabul_ = std::make_shared<std::function<void(NusxaSorovi)>>(std::move(qabul));
  eshituvchi_ = std::jthread([this](std::stop_token stop) { eshit(stop); });
}

// Serves one connection at a time; others wait in the listen queue meanwhile.
void YagonaNusxa::eshit(std::stop_token stop) {
  while (!stop.stop_requested()) {
    pollfd p[2] = {{tinglashFd_, POLLIN, 0}, {toxtatishFd_, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      VumraLog::write("yagona nusxa: poll ishlamadi: " + xatoMatni());
      return;
    }
    // Looked at before the connection, so a stop wins when both are ready.
    if (p[1].revents) return;
    // The listening socket is non-blocking: if the caller has gone since poll(), this returns an
    // error instead of holding up the thread.
    int fd = ::accept4(tinglashFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ulanishniOqi(fd);
    ::close(fd);
  }
}

void YagonaNusxa::ulanishniOqi(int fd) {
  // The kernel fills in the sender's user id, so it does not rest on anything the sender says.
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::geteuid()) {
    VumraLog::write("yagona nusxa: begona ulanish rad etildi (uid=" + std::to_string(cred.uid) + ")");
    return;
  }
  // One deadline for the whole request, so a sender that trickles bytes holds the listener for
  // about 3 seconds at most.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kKutishMs);
  std::string data;
  char buf[4096];
  for (;;) {
    if (!kut(fd, POLLIN, deadline)) return;
    ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    // End of input: the sender has shut down its writing side and the request is complete.
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    if (data.size() > kEngKattaSorov) {
      VumraLog::write("yagona nusxa: soʻrov juda katta — tashlandi");
      return;
    }
  }
  auto sorov = sorovniOqi(data);
  if (!sorov) {
    VumraLog::write("yagona nusxa: notanish soʻrov tashlandi");
    return;
  }
  // The receipt means that the request was understood, not carried out: the callback runs later on
  // the main queue.
  [[maybe_unused]] auto n = ::send(fd, kQabul.data(), kQabul.size(), MSG_NOSIGNAL);
  std::weak_ptr<std::function<void(NusxaSorovi)>> qabul = qabul_;
  postToMain([qabul, s = std::move(*sorov)]() mutable {
    if (auto q = qabul.lock()) (*q)(std::move(s));
  });
}

bool YagonaNusxa::yubor(const NusxaSorovi& sorov) const {
  if (birinchi_) return false;
  return sorovniJonat(soket_, sorov);
}

// kelmadi says that no running copy was found, javobsiz that one holds the lock but did not
// confirm the toggle in time.
Result<void, YagonaNusxa::ToggleXatosi> YagonaNusxa::toggleYubor(const std::filesystem::path& asosiy,
                                                                 const std::filesystem::path& zaxira) {
  const std::string nom = build::kBundleId;
  const std::optional<std::filesystem::path> papka = qulfPapkasi(asosiy, zaxira);
  if (!papka) return Error<ToggleXatosi>{ToggleXatosi::kelmadi, "qulf papkasi yoʻq"};
  // A look at the lock: taken at once means no copy holds it, and it is given back at once.
  const int fd = ::open((*papka / (nom + ".lock")).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // The file is opened without O_CREAT, so asking does not leave a lock file behind.
  if (fd < 0) return Error<ToggleXatosi>{ToggleXatosi::kelmadi, "qulf fayli yoʻq"};
  const bool bosh = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  if (bosh) return Error<ToggleXatosi>{ToggleXatosi::kelmadi, "qulfni hech kim ushlamagan"};
  if (!sorovniJonat(*papka / (nom + ".sock"), NusxaSorovi{.toggle = true}))
    return Error<ToggleXatosi>{ToggleXatosi::javobsiz, "ishlab turgan nusxa javob bermadi"};
  return {};
}

// One request at most is sent: files go before a toggle, and a bare autostart sends nothing, so a
// login start does not disturb the running copy. The answer is true even when sending failed,
// since the lock is still taken.
bool YagonaNusxa::ortiqchaNusxaChiqsin(const BuyruqQatori& qator) const {
  if (birinchi_) return false;
  VumraLog::write("ikkinchi nusxa — chiqamiz (ishlab turgani: pid=" + std::to_string(eskiPid_) + ")");
  if (!qator.fayllar.empty()) yubor(NusxaSorovi{qator.fayllar});
  else if (qator.toggle) yubor(NusxaSorovi{.toggle = true});
  else if (!qator.autostart) yubor(NusxaSorovi{});
  return true;
}

}  // namespace zarvo
