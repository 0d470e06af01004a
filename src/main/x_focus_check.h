// The compositor's own word on whether an X window has the keyboard, for the Inserter
// (InserterSessiyasi::keyboardOnXWindow): in a Wayland session run by sway (SWAYSOCK set), sway's
// IPC, asked within kSwayFocusLimit (sway gone or silent: false); empty elsewhere, where the X
// server's answer is enough. Reads the environment when called.
#pragma once

#include <chrono>
#include <functional>

namespace zarvo {

// A stalled sway costs the dictation's insertion at most this, on the main thread.
constexpr std::chrono::milliseconds kSwayFocusLimit{250};

std::function<bool()> xFocusCheck();

}  // namespace zarvo
