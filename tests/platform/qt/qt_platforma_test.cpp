// The platform Qt is told to load: X, whatever the desktop asks of Qt programs, except a headless run.
#include "platform/qt/qt_platforma.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvo {
namespace {

std::vector<std::string> args(QtBuyruqQatori& q) {
  std::vector<std::string> out;
  for (int i = 0; i < q.argc(); ++i) out.emplace_back(q.argv()[i]);
  EXPECT_EQ(q.argv()[q.argc()], nullptr);
  return out;
}

TEST(QtPlatforma, XUnlessAHeadlessRunAsks) {
  struct Holat {
    const char* env;
    std::vector<std::string> kirish;
    std::string platforma;
    std::vector<std::string> chiqish;
  };
  const std::vector<std::string> xcb{"zarvo", "hujjat.wav", "-platform", "xcb"};
  for (const Holat& h : {
           Holat{nullptr, {"zarvo", "hujjat.wav"}, "xcb", xcb},
           Holat{"wayland", {"zarvo", "hujjat.wav"}, "xcb", xcb},
           Holat{"wayland;xcb", {"zarvo", "hujjat.wav"}, "xcb", xcb},
           Holat{"xcb", {"zarvo", "hujjat.wav"}, "xcb", xcb},
           // Qt reads its arguments in order: the last -platform wins.
           Holat{"", {"zarvo", "-platform", "wayland"}, "xcb", {"zarvo", "-platform", "wayland", "-platform", "xcb"}},
           Holat{"offscreen", {"zarvo", "hujjat.wav"}, "offscreen", {"zarvo", "hujjat.wav"}},
           Holat{"minimal", {"zarvo"}, "minimal", {"zarvo"}},
       }) {
    SCOPED_TRACE(h.env ? h.env : "(unset)");
    std::vector<char*> argv;
    std::vector<std::string> copy = h.kirish;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    QtBuyruqQatori q(static_cast<int>(copy.size()), argv.data(), h.env);
    EXPECT_EQ(q.platforma(), h.platforma);
    EXPECT_EQ(args(q), h.chiqish);
  }
}

}  // namespace
}  // namespace zarvo
