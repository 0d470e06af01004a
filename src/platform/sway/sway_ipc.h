// askSwayFocus: asks the running sway, over its IPC socket (the path in SWAYSOCK), which kind of
// window has the keyboard (GET_TREE, read by readSwayFocus in sway_tree.h).
//
// Blocks the calling thread at most `limit`, connecting, writing and reading included. unknown
// when sway is gone, does not answer within `limit`, or answers with something other than a tree
// (an answer over kSwayAnswerLimit bytes is not read); the reason is logged. Any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/sway/sway_tree.h"

namespace zarvo {

// A tree of a few hundred windows is well under a mebibyte.
constexpr std::size_t kSwayAnswerLimit = 16u << 20;

SwayFocus askSwayFocus(const std::string& socketPath, std::chrono::milliseconds limit);

}  // namespace zarvo
