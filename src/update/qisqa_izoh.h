// The one-line digest of an update's release notes (HTML or Markdown), shown in the update window
// and in the greeting after an update.
//
// Heading elements go with their content, every other tag breaks the line, Markdown headings are
// dropped, list marks and "**" are removed, white space is collapsed, and the remaining lines are
// joined with "; ". A digest longer than 140 Unicode scalars keeps 139 and ends with "…". Character
// entities are left as they are; invalid UTF-8 bytes become U+FFFD. Linear in the input's length
// (the notes come from the network), pure and safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace zarvo::YangilanishSiyosati {

inline constexpr std::size_t kIzohChegarasi = 140;

std::string qisqaIzoh(std::string_view izoh);

}  // namespace zarvo::YangilanishSiyosati
