/*
 * Binds the compositor's focus query to a copy of the socket path, so later calls no longer read
 * the environment.
 */
#include "main/x_focus_check.h"

#include <cstdlib>
#include <string>

#include "platform/session_type.h"
#include "platform/sway/sway_ipc.h"

namespace zarvo {

std::function<bool()> xFocusCheck() {
  const char* socket = std::getenv("SWAYSOCK");
  if (!waylandSession() || !socket || !*socket) return {};
  return [path = std::string(socket)] { return askSwayFocus(path, kSwayFocusLimit) == SwayFocus::xWindow; };
}

}  // namespace zarvo
