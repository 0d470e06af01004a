#include "core/bos_joylar.h"

#include <stdexcept>

namespace zarvo {

std::string bosJoylarMatni(const std::vector<std::string>& nomlar) {
  std::string matn;
  for (const auto& n : nomlar) matn += (matn.empty() ? "" : ", ") + n;
  return matn;
}

void bosJoySiz(const std::string& tur, const std::vector<std::string>& nomlar) {
  if (!nomlar.empty()) throw std::invalid_argument(tur + ": boʻsh joylar: " + bosJoylarMatni(nomlar));
}

}  // namespace zarvo
