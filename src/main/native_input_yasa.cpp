#include "main/native_input_yasa.h"

#include "platform/dbus/remote_desktop_input.h"
#include "platform/session_type.h"
#include "platform/wayland/virtual_keyboard.h"
#include "platform/wayland/virtual_keyboard_input.h"

namespace zarvo {
namespace {

// The compositor answers its registry at once; one that does not within this leaves the portal's way.
constexpr std::chrono::milliseconds kSorovChegarasi{1000};

}  // namespace

std::unique_ptr<NativeInput> nativeInputYasa(Defaults& sozlamalar) {
  if (!waylandSession()) return nullptr;
  if (VirtualKeyboard::offered({}, kSorovChegarasi)) return std::make_unique<VirtualKeyboardInput>();
  return std::make_unique<RemoteDesktopInput>(sozlamalar);
}

}  // namespace zarvo
