// Whether the desktop session is a Wayland one, from the environment the session gave us:
// WAYLAND_DISPLAY set (not empty), or XDG_SESSION_TYPE "wayland". Zarvo then runs under XWayland,
// and keys sent through XTest reach only X windows. Callable from any thread.
#pragma once

namespace zarvo {

bool waylandSession();

}  // namespace zarvo
