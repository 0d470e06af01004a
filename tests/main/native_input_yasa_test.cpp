// The composition root's choice of the way into native Wayland windows: none outside a Wayland
// session, the virtual keyboard where the compositor offers it, else the desktop portal.
#include "main/native_input_yasa.h"

#include <gtest/gtest.h>

#include "core/defaults.h"
#include "platform/wayland/standin_compositor.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

TEST(NativeInputYasaTest, TakesTheVirtualKeyboardWhereTheCompositorOffersItElseThePortal) {
  test::TempHome home;
  Defaults settings(home.config() / "defaults.json");
  {
    test::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt), session("XDG_SESSION_TYPE", "x11");
    EXPECT_EQ(nativeInputYasa(settings), nullptr);
  }
  struct Case {
    bool offered;
    const char* name;
  } cases[] = {{true, "virtual-keyboard"}, {false, "remote-desktop portal"}};
  for (const Case& c : cases) {
    test::StandInCompositor compositor({.virtualKeyboard = c.offered});
    test::ScopedEnv wayland("WAYLAND_DISPLAY", compositor.display());
    const auto input = nativeInputYasa(settings);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->name(), c.name);
  }
}

}  // namespace
}  // namespace zarvo
