/*
 * Asks sway for its window tree over a non-blocking Unix socket and turns the answer into a
 * SwayFocus. askSwayFocus fixes one deadline, and getTree passes it to each write and read, so the
 * limit covers the whole exchange and not each step. writeAll and readAll try the call first and
 * sleep in waitReady only when it could not proceed. A failure travels up as text and is logged
 * once, in askSwayFocus.
 */
#include "platform/sway/sway_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/unique_fd.h"
#include "core/vumra_log.h"

namespace zarvo {
namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t kGetTree = 4;
// 6 + 2 * 4 = 14 bytes: the magic, the payload's length, the message type. Requests and answers
// share this layout.
constexpr std::size_t kHeaderSize = sizeof kMagic + 2 * sizeof(std::uint32_t);

using Clock = std::chrono::steady_clock;

// Waits until fd is ready for `events` or the deadline has passed (false).
bool waitReady(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Rounded up, so that 0.4 ms left waits 1 ms; rounded down it would be 0 and count as expired.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left));
    if (n > 0) return true;
    // A signal only restarts the loop, and the time left is computed anew, so signals cannot
    // stretch the wait.
    if (n < 0 && errno != EINTR) return false;
  }
}

// Exactly size bytes, or a reason why not.
std::optional<std::string> writeAll(int fd, const char* data, std::size_t size, Clock::time_point deadline) {
  while (size > 0) {
    // MSG_NOSIGNAL: if sway has closed the socket, this gives EPIPE instead of a SIGPIPE that
    // would end the process.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return std::string("yozilmadi: ") + std::strerror(errno);
    } else if (!waitReady(fd, POLLOUT, deadline)) {
      return "vaqtida qabul qilmadi";
    }
  }
  return std::nullopt;
}

// Fills exactly size bytes or gives the reason. A size of 0 succeeds without calling recv, whose 0
// would read as a closed connection.
std::optional<std::string> readAll(int fd, char* data, std::size_t size, Clock::time_point deadline) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n == 0) {
      return "ulanish uzildi";
    } else if (errno != EAGAIN && errno != EINTR) {
      return std::string("oʻqilmadi: ") + std::strerror(errno);
    } else if (!waitReady(fd, POLLIN, deadline)) {
      return "vaqtida javob bermadi";
    }
  }
  return std::nullopt;
}

// The GET_TREE answer's bytes, or the reason there are none.
std::optional<std::string> getTree(const std::string& socketPath, Clock::time_point deadline, std::string& why) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too: the copy below adds no NUL, and the zeroed last
  // byte has to stay as the terminator.
  if (socketPath.empty() || socketPath.size() >= sizeof addr.sun_path) {
    why = "soket yoʻli yaroqsiz";
    return std::nullopt;
  }
  std::memcpy(addr.sun_path, socketPath.data(), socketPath.size());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0 || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    // A local socket connects at once or not at all; EAGAIN means its queue is full.
    why = std::string("ulanmadi: ") + std::strerror(errno);
    return std::nullopt;
  }
  char header[kHeaderSize];
  std::memcpy(header, kMagic, sizeof kMagic);
  // Length 0, as GET_TREE carries no payload, then the type. The numbers go in the machine's own
  // byte order, as the i3 protocol has them.
  const std::uint32_t request[2] = {0, kGetTree};
  std::memcpy(header + sizeof kMagic, request, sizeof request);
  if (auto e = writeAll(fd.get(), header, sizeof header, deadline)) {
    why = *e;
    return std::nullopt;
  }
  if (auto e = readAll(fd.get(), header, sizeof header, deadline)) {
    why = *e;
    return std::nullopt;
  }
  std::uint32_t reply[2];
  std::memcpy(reply, header + sizeof kMagic, sizeof reply);
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || reply[1] != kGetTree) {
    why = "javob sway IPC'ning GET_TREE javobi emas";
    return std::nullopt;
  }
  // Checked before the string is allocated, since the length is the peer's claim: 16777216 bytes
  // still pass, one more does not.
  if (reply[0] > kSwayAnswerLimit) {
    why = "javob juda katta (" + std::to_string(reply[0]) + " bayt)";
    return std::nullopt;
  }
  std::string tree(reply[0], '\0');
  if (auto e = readAll(fd.get(), tree.data(), tree.size(), deadline)) {
    why = *e;
    return std::nullopt;
  }
  return tree;
}

}  // namespace

SwayFocus askSwayFocus(const std::string& socketPath, std::chrono::milliseconds limit) {
  std::string why;
  const auto tree = getTree(socketPath, Clock::now() + limit, why);
  if (!tree) {
    VumraLog::write("sway: fokus soʻralmadi — " + why);
    return SwayFocus::unknown;
  }
  const SwayFocus focus = readSwayFocus(*tree);
  if (focus == SwayFocus::unknown) VumraLog::write("sway: klaviatura qaysi oynada ekani aniqlanmadi");
  return focus;
}

}  // namespace zarvo
