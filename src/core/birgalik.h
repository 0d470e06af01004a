// Birgalik<T>: the one object of a kind in the running application, for the code that reaches it
// through an accessor (Whisper::shared, Yangilovchi::birgalik, ...). The entry (src/main/) owns the
// object and registers it here for its life, then registers null before it goes. Reaching for it
// while none is registered is a wiring fault: the accessor's name goes to stderr and the process
// aborts. Register on the main thread before any other thread can ask.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace zarvo {

template <class T>
class Birgalik {
 public:
  static void ornat(T* nusxa) { nusxa_ = nusxa; }

  // nom: the accessor, as the message names it, e.g. "Whisper::shared()".
  static T& ol(const char* nom) {
    if (nusxa_ == nullptr) {
      std::fprintf(stderr, "%s: the application has not set it up\n", nom);
      std::abort();
    }
    return *nusxa_;
  }

 private:
  static inline T* nusxa_ = nullptr;
};

}  // namespace zarvo
