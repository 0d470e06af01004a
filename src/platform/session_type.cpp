/*
 * Reads the environment anew at each call; a non-empty WAYLAND_DISPLAY decides before
 * XDG_SESSION_TYPE is looked at.
 */
#include "platform/session_type.h"

#include <cstdlib>
#include <string_view>

namespace zarvo {

bool waylandSession() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display && *display) return true;
  const char* type = std::getenv("XDG_SESSION_TYPE");
  return type && std::string_view(type) == "wayland";
}

}  // namespace zarvo
