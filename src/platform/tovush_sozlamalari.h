// The desktop's sound settings: which installed program shows the sound server's input devices, so
// that a user without a microphone input can be sent there. The desktop's own tool comes first
// (XDG_CURRENT_DESKTOP names it: GNOME, KDE, MATE, Cinnamon), then the desktop-neutral volume
// controls (pavucontrol, pavucontrol-qt).
//
// tovushSozlamalariBuyrugi(): the command (program path, then its arguments) of the first candidate
// found as an executable file in one of the PATH folders `yol` lists (colon-separated, empty parts
// skipped); none when nothing is installed. Reads only the file system; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

std::optional<std::vector<std::string>> tovushSozlamalariBuyrugi(std::string_view yol, std::string_view ishStoli);

}  // namespace zarvo
