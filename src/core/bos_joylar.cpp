/*
 * Joins the names of empty seams into one message, throws it when there are any, and checks that a
 * seam list follows its struct's memory layout.
 */
#include "core/bos_joylar.h"

#include <functional>
#include <stdexcept>
#include <utility>

namespace zarvo {

std::string bosJoylarMatni(const std::vector<std::string>& nomlar) {
  std::string matn;
  for (const auto& n : nomlar) matn += (matn.empty() ? "" : ", ") + n;
  return matn;
}

// The base is initialised first, so the message is built from tur and nomlar before the members
// move them away.
BosJoylar::BosJoylar(std::string tur, std::vector<std::string> nomlar)
    : std::invalid_argument(tur + ": boʻsh joylar: " + bosJoylarMatni(nomlar)), tur_(std::move(tur)), nomlar_(std::move(nomlar)) {}

std::vector<std::string> BosJoylar::qismNomlari() const {
  std::vector<std::string> n;
  for (const auto& nom : nomlar_) n.push_back(tur_ + "." + nom);
  return n;
}

void bosJoySiz(const std::string& tur, const std::vector<std::string>& nomlar) {
  if (!nomlar.empty()) throw BosJoylar(tur, nomlar);
}

void joylarTartibiniTekshir(const void* begin, const void* end, const JoyYozuvi* entries, std::size_t count) {
  // std::less orders unrelated pointers too, where the built-in < gives no guaranteed result.
  const std::less<const void*> before;
  const void* previous = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    const void* a = entries[i].address;
    // Each address must lie in [begin, end) and strictly above the previous one, so a member
    // listed twice fails at its second entry.
    if (before(a, begin) || !before(a, end) || (previous && !before(previous, a))) {
      throw std::logic_error("bosJoylar: entry " + std::to_string(i + 1) +
                             " is not the struct's next member; list every member once, in order");
    }
    previous = a;
  }
}

}  // namespace zarvo
