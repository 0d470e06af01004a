// HotKey: the one registration of the global shortcut. Every press of the registered combination
// calls bosildi on the main queue; holding it down calls it once. No call comes once the object is
// gone.
//
// install() opens the X connection that watches the keys (once, through the given opener) and
// registers the shortcut stored in the settings it was given (HotKeyStore::load); it returns
// whether that worked, so that start-up can tell the user, with bandXabari(), that the shortcut is
// taken by another application (some desktops bind Ctrl+Alt+D themselves); the stored value is kept either way. apply() replaces the registration; when the
// new one cannot be made (another client holds it, no X server), the previous one is registered
// again and it returns false. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/hot_key_config.h"
#include "core/liveness.h"

namespace zarvo {

class X11KeyGrab;

class HotKey {
 public:
  // Opens the X connection that watches the keys, calling onPress on its event thread; null when
  // there is no X server (the application gives X11KeyGrab::open).
  using GrabOchish = std::function<std::unique_ptr<X11KeyGrab>(std::function<void()> onPress)>;

  // sozlamalar must outlive the object. Throws std::invalid_argument when grabOch is empty.
  HotKey(std::function<void()> bosildi, GrabOchish grabOch, const Defaults& sozlamalar);
  ~HotKey();
  HotKey(const HotKey&) = delete;
  HotKey& operator=(const HotKey&) = delete;

  bool install();
  bool apply(const HotKeyConfig& c);

  // The shortcut last registered successfully.
  const std::optional<HotKeyConfig>& joriy() const { return joriy_; }
  bool installed() const { return installed_; }

  // The user-facing note that c could not be registered.
  static std::string bandXabari(const HotKeyConfig& c);

 private:
  const std::function<void()> bosildi_;
  const GrabOchish grabOch_;
  const Defaults& sozlamalar_;
  std::unique_ptr<X11KeyGrab> grab_;
  bool installed_ = false;
  std::optional<HotKeyConfig> joriy_;
  // Last: ends before the grab stops, so a press already posted finds the watch false.
  Liveness tirik_;
};

}  // namespace zarvo
