/*
 * Joins the names of all empty seams into one exception, so a single failed start shows them
 * together.
 */
#include "core/seams.h"

#include <stdexcept>

namespace zarvo {

void requireSeams(std::string_view parts, const std::vector<std::string>& empty) {
  if (empty.empty()) return;
  std::string names;
  for (const auto& n : empty) names += (names.empty() ? "" : ", ") + n;
  throw std::invalid_argument(std::string(parts) + ": boʻsh joylar: " + names);
}

}  // namespace zarvo
