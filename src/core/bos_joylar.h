// Parts structs (the seams src/main/ fills for a lower layer) name their empty seams in bosJoylar();
// these turn such a list into the one message that start-up and the constructors give.
#pragma once

#include <string>
#include <vector>

namespace zarvo {

// The names joined with ", ".
std::string bosJoylarMatni(const std::vector<std::string>& nomlar);

// Throws std::invalid_argument "<tur>: boʻsh joylar: a, b" when nomlar is not empty.
void bosJoySiz(const std::string& tur, const std::vector<std::string>& nomlar);

}  // namespace zarvo
