// Which kind of window sway says has the keyboard: the tree's reader over the shapes sway gives
// and those it should not, and the IPC client against a stand-in sway on a socket of the test's
// own that answers, answers wrong, or never answers (the client then gives up, unknown).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "core/unique_fd.h"
#include "platform/sway/sway_ipc.h"
#include "platform/sway/sway_tree.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

using namespace std::chrono_literals;

// A workspace holding the given windows (JSON objects), the tree around it unfocused.
std::string tree(const std::string& windows, bool workspaceFocused = false) {
  return R"({"id":1,"type":"root","focused":false,"nodes":[{"type":"output","name":"HEADLESS-1","focused":false,)"
         R"("nodes":[{"type":"workspace","name":"1","focused":)" +
         std::string(workspaceFocused ? "true" : "false") + R"(,"nodes":[)" + windows + R"(],"floating_nodes":[]}]}]})";
}

TEST(SwayTree, TheFocusedWindowsShellSaysItsKind) {
  const std::string native = R"({"type":"con","focused":true,"shell":"xdg_shell","app_id":"gedit","nodes":[]})";
  const std::string x = R"({"type":"con","focused":true,"shell":"xwayland","window":4194305,"nodes":[]})";
  const std::string xUnfocused = R"({"type":"con","focused":false,"shell":"xwayland","window":7,"nodes":[]})";
  const std::string nativeUnfocused = R"({"type":"con","focused":false,"shell":"xdg_shell","nodes":[]})";
  const struct {
    const char* name;
    std::string answer;
    SwayFocus focus;
  } cases[] = {
      {"native", tree(xUnfocused + "," + native), SwayFocus::nativeWindow},
      {"X", tree(nativeUnfocused + "," + x), SwayFocus::xWindow},
      {"X in a split", tree(R"({"type":"con","focused":false,"nodes":[)" + x + "]}"), SwayFocus::xWindow},
      {"floating X",
       R"({"type":"root","focused":false,"nodes":[{"type":"workspace","focused":false,"nodes":[],"floating_nodes":[)" +
           x + "]}]}",
       SwayFocus::xWindow},
      {"empty workspace", tree("", true), SwayFocus::unknown},
      {"nothing focused", tree(xUnfocused), SwayFocus::unknown},
      {"shell not a string", tree(R"({"focused":true,"shell":1})"), SwayFocus::unknown},
      {"focused as a string", tree(R"({"focused":"true","shell":"xwayland"})"), SwayFocus::unknown},
      {"not JSON", "i3-ipc", SwayFocus::unknown},
      {"cut short", tree(x).substr(0, 120), SwayFocus::unknown},
      {"an array", "[" + x + "]", SwayFocus::unknown},
      {"NUL after the tree", tree(x) + std::string(1, '\0') + "junk", SwayFocus::unknown},
      {"empty", "", SwayFocus::unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(readSwayFocus(c.answer), c.focus) << c.name;

  // Nesting as deep as a hostile answer makes it costs no stack.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += R"({"focused":false,"nodes":[)";
  deep += x;
  for (int i = 0; i < 100000; ++i) deep += "]}";
  EXPECT_EQ(readSwayFocus(deep), SwayFocus::xWindow);
}

// A stand-in sway: listens on a socket in a folder of the test's own and answers one connection
// with the given bytes after reading the request, or with nothing and holds it open until the end.
class StandInSway {
 public:
  explicit StandInSway(std::string reply, bool silent = false) : reply_(std::move(reply)), silent_(silent) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path().c_str());
    listener_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    EXPECT_EQ(::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(listener_.get(), 1), 0);
    thread_ = std::thread([this] { serve(); });
  }
  ~StandInSway() {
    ::shutdown(listener_.get(), SHUT_RDWR);
    thread_.join();
  }
  std::string path() const { return (dir_.path() / "sway-ipc.sock").string(); }
  // The request it read: the header of GET_TREE.
  std::string request() const { return request_; }

 private:
  void serve() {
    UniqueFd peer(::accept(listener_.get(), nullptr, nullptr));
    if (peer.get() < 0) return;
    char buf[14];
    if (::recv(peer.get(), buf, sizeof buf, MSG_WAITALL) == sizeof buf) request_.assign(buf, sizeof buf);
    if (silent_) {
      // Held open, unanswered, until the client gives up and closes its end.
      ::recv(peer.get(), buf, 1, 0);
      return;
    }
    ::send(peer.get(), reply_.data(), reply_.size(), MSG_NOSIGNAL);
  }

  test::TempDir dir_;
  const std::string reply_;
  const bool silent_;
  UniqueFd listener_;
  std::string request_;
  std::thread thread_;
};

std::string message(std::uint32_t type, const std::string& payload, std::uint32_t length) {
  std::string m = "i3-ipc";
  m.append(reinterpret_cast<const char*>(&length), 4);
  m.append(reinterpret_cast<const char*>(&type), 4);
  return m + payload;
}

std::string message(std::uint32_t type, const std::string& payload) {
  return message(type, payload, static_cast<std::uint32_t>(payload.size()));
}

TEST(SwayIpc, AsksForTheTreeAndGivesUpOnAnythingElse) {
  const std::string x = tree(R"({"type":"con","focused":true,"shell":"xwayland","nodes":[]})");
  {
    StandInSway sway(message(4, x));
    EXPECT_EQ(askSwayFocus(sway.path(), 5s), SwayFocus::xWindow);
    EXPECT_EQ(sway.request(), message(4, ""));
  }
  const struct {
    const char* name;
    std::string reply;
  } wrong[] = {
      {"another message's answer", message(0, x)},
      {"not sway's protocol", "HTTP/1.1 200 OK\r\n\r\n"},
      {"cut short", message(4, x).substr(0, 60)},
      {"longer than the bound", message(4, x, kSwayAnswerLimit + 1)},
      {"nothing", ""},
  };
  for (const auto& w : wrong) {
    StandInSway sway(w.reply);
    EXPECT_EQ(askSwayFocus(sway.path(), 5s), SwayFocus::unknown) << w.name;
  }
}

TEST(SwayIpc, ASilentOrAbsentSwayIsUnknown) {
  {
    StandInSway sway("", true);
    EXPECT_EQ(askSwayFocus(sway.path(), 200ms), SwayFocus::unknown);
  }
  test::TempDir gone;
  EXPECT_EQ(askSwayFocus((gone.path() / "sway-ipc.sock").string(), 5s), SwayFocus::unknown);
  EXPECT_EQ(askSwayFocus(std::string(200, 'x'), 5s), SwayFocus::unknown);
}

}  // namespace
}  // namespace zarvo
