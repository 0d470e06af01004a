// HotKey: the one registration of the global shortcut. Every press of the registered combination
// calls bosildi on the main queue; holding it down calls it once. No call comes once the object is
// gone.
//
// install() opens the X connection that watches the keys (once, through the given opener) and
// registers the shortcut stored in the settings it was given (HotKeyStore::load, with the given
// default); the stored value
// is kept either way. apply() replaces the registration; when the new one cannot be made, the
// previous one is registered again. Both answer why a registration failed: another program holds
// the combination (some desktops bind Ctrl+Alt+D themselves; bandXabari() is the user's text for
// it), the X server refuses the value (a key code outside the keyboard's range), or there is no X
// server; the error's text names the shortcut and the X error for the log. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/hot_key_config.h"
#include "core/liveness.h"
#include "core/result.h"

namespace zarvo {

class X11KeyGrab;

enum class HotKeyError {
  taken,     // another program holds the combination
  refused,   // the X server refuses the value
  noXServer  // no X server to register with
};
using HotKeyResult = Result<void, HotKeyError>;

class HotKey {
 public:
  // Opens the X connection that watches the keys, calling onPress on its event thread; null when
  // there is no X server (the application gives X11KeyGrab::open).
  using GrabOchish = std::function<std::unique_ptr<X11KeyGrab>(std::function<void()> onPress)>;

  // sozlamalar must outlive the object; standart is the shortcut when none is stored
  // (HotKeyConfig::standart). Throws std::invalid_argument when grabOch or standart is empty.
  HotKey(std::function<void()> bosildi, GrabOchish grabOch, const Defaults& sozlamalar, HotKeyConfig standart);
  ~HotKey();
  HotKey(const HotKey&) = delete;
  HotKey& operator=(const HotKey&) = delete;

  HotKeyResult install();
  HotKeyResult apply(const HotKeyConfig& c);

  // The shortcut last registered successfully.
  const std::optional<HotKeyConfig>& joriy() const { return joriy_; }
  bool installed() const { return installed_; }

  // The user-facing note that c could not be registered.
  static std::string bandXabari(const HotKeyConfig& c);

 private:
  const std::function<void()> bosildi_;
  const GrabOchish grabOch_;
  const Defaults& sozlamalar_;
  const HotKeyConfig standart_;
  std::unique_ptr<X11KeyGrab> grab_;
  bool installed_ = false;
  std::optional<HotKeyConfig> joriy_;
  // Last: ends before the grab stops, so a press already posted finds the watch false.
  Liveness tirik_;
};

}  // namespace zarvo
