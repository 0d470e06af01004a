/*
 * Copies the arguments, adds the platform choice and lays out a null-terminated argv over the
 * copies.
 */
#include "platform/qt/qt_platforma.h"

#include <string_view>

namespace zarvo {

QtBuyruqQatori::QtBuyruqQatori(int argc, char** argv, const char* qtPlatformasi) {
  for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i] ? argv[i] : "");
  const std::string_view talab = qtPlatformasi ? qtPlatformasi : "";
  if (talab == "offscreen" || talab == "minimal") {
    platforma_ = talab;
  } else {
    platforma_ = "xcb";
    args_.emplace_back("-platform");
    args_.emplace_back(platforma_);
  }
  // Pointers are taken only after the last append, since a growing args_ would move its strings.
  for (std::string& a : args_) ptrs_.push_back(a.data());
  argc_ = static_cast<int>(args_.size());
  ptrs_.push_back(nullptr);
}

}  // namespace zarvo
