/*
 * Gives the three sections a fixed order, a title each and a checked way back from a raw integer.
 */
#include "ui/oyna/bolim.h"

namespace zarvo::Bolimlar {

const std::array<Bolim, 3>& allCases() {
  static constexpr std::array<Bolim, 3> hammasi = {Bolim::yozish, Bolim::audio, Bolim::tarjima};
  return hammasi;
}

std::string nom(Bolim b) {
  switch (b) {
    case Bolim::yozish: return "Yozish";
    case Bolim::audio: return "Audio";
    case Bolim::tarjima: return "Tarjima";
  }
  return {};
}

std::optional<Bolim> fromRaw(int raw) {
  // The cast below would take any int, so 3 or -1 must stop here.
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<Bolim>(raw);
}

}  // namespace zarvo::Bolimlar
