// Stored dates and JSON text as the application's files write them. Pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

// "YYYY-MM-DDTHH:MM:SSZ" in UTC for wall-clock seconds since 1970; fractions are dropped (floor).
std::string isoSana(double seconds);

// The moment of exactly that form with real calendar values; none for anything else (a date
// alone, a fraction, a zone offset, 30 February).
std::optional<double> isoSananiOqi(std::string_view s);

// Compact or pretty JSON text with every solidus written as "\/". Only for text where a solidus can
// occur inside strings alone, which holds for any dumped JSON document.
std::string solidusniQochir(std::string_view json);

}  // namespace zarvo
