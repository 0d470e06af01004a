/*
 * The architecture is fixed at compile time by predefined macros; the release is asked of the
 * running kernel through uname.
 */
#include "core/tizim.h"

#include <sys/utsname.h>

namespace zarvo::Tizim {

std::string_view arxitektura() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#else
  return "boshqa";
#endif
}

std::string osMatni() {
  utsname u{};
  if (::uname(&u) != 0) return "Linux";
  return std::string("Linux ") + u.release;
}

}  // namespace zarvo::Tizim
