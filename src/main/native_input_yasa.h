// The way into native Wayland windows for this session (platform/native_input.h), or none: none
// outside a Wayland session; a virtual keyboard where the compositor offers one (wlroots: sway,
// Hyprland, labwc; asked once, here, within a second); else the keyboard of the desktop portal's
// RemoteDesktop (GNOME, KDE; where no portal offers it, each insertion into a native window ends
// "unavailable" in words). sozlamalar keeps the portal's restore token and must outlive the result.
#pragma once

#include <memory>

#include "platform/native_input.h"

namespace zarvo {

class Defaults;

std::unique_ptr<NativeInput> nativeInputYasa(Defaults& sozlamalar);

}  // namespace zarvo
