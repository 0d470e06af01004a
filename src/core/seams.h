// The check behind every parts struct (the seams a class is built with): its bosJoylar() names the
// seams left empty, and the class's constructor hands them here, so a wiring fault stops the start
// with the seam's name instead of a silent fallback later.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

// Throws std::invalid_argument("<parts>: boʻsh joylar: <name>, <name>") unless empty is empty.
void requireSeams(std::string_view parts, const std::vector<std::string>& empty);

}  // namespace zarvo
