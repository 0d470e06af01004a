#include "main/native_input_yasa.h"

#include "platform/dbus/remote_desktop_input.h"
#include "platform/session_type.h"

namespace zarvo {

std::unique_ptr<NativeInput> nativeInputYasa(Defaults& sozlamalar) {
  if (!waylandSession()) return nullptr;
  return std::make_unique<RemoteDesktopInput>(sozlamalar);
}

}  // namespace zarvo
