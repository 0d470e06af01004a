// How GoogleTest prints a Result whose kind is an enum: "ok", or "error <kind number>: <text>",
// instead of the object's bytes.
#pragma once

#include <ostream>
#include <type_traits>

#include "core/result.h"

namespace zarvo {

template <class T, class Kind>
  requires std::is_enum_v<Kind>
void PrintTo(const Result<T, Kind>& r, std::ostream* os) {
  if (r.ok()) {
    *os << "ok";
  } else {
    *os << "error " << static_cast<int>(r.error().kind) << ": " << r.error().text;
  }
}

template <class Kind>
  requires std::is_enum_v<Kind>
void PrintTo(const Error<Kind>& e, std::ostream* os) {
  *os << "error " << static_cast<int>(e.kind) << ": " << e.text;
}

}  // namespace zarvo
