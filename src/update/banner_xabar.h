// BannerXabar: one message of the main window's update banner. A plain value: the update controller
// makes it, the main window shows it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zarvo {

struct BannerXabar {
  struct Tugma {
    std::string nom;
    std::function<void()> amal;
  };

  // Shown on one line.
  std::string matn;
  // The action button's title; none means no button.
  std::optional<std::string> tugma;
  std::function<void()> amal;
  // The dismissal key: only a message with a key can be closed, and once closed it is not shown
  // again.
  std::optional<std::string> kalit;
  std::optional<Tugma> ikkinchi;
};

}  // namespace zarvo
