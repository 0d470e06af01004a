// Bolim: the main window's sections, with their fixed raw values and titles.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace zarvo {

enum class Bolim { yozish = 0, audio = 1, tarjima = 2 };

namespace Bolimlar {
// yozish, audio, tarjima: the order of the toolbar and the "Koʻrinish" menu.
const std::array<Bolim, 3>& allCases();
// "Yozish", "Audio", "Tarjima".
std::string nom(Bolim b);
// None for a value outside 0…2.
std::optional<Bolim> fromRaw(int raw);
}  // namespace Bolimlar

}  // namespace zarvo
