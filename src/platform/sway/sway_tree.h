// Which kind of window has the keyboard, as sway's GET_TREE answer says (its IPC, JSON; outside
// input: any bytes). sway marks one node of its tree "focused"; a window's node names the shell it
// came through: "xwayland" for an X window, "xdg_shell" for a native one.
//
// readSwayFocus: xWindow when the focused node's shell is "xwayland"; nativeWindow for any other
// shell; unknown when no node with a shell is focused (an empty workspace) or the bytes are not
// such a tree (a NUL byte anywhere included). The walk follows "nodes" and "floating_nodes" without recursion, so nesting costs
// no stack. Pure; any thread.
#pragma once

#include <string_view>

namespace zarvo {

enum class SwayFocus { xWindow, nativeWindow, unknown };

SwayFocus readSwayFocus(std::string_view getTreeAnswer);

}  // namespace zarvo
