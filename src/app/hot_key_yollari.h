// HotKeyYollari: the hot key's way in this session as it stands now (app/hot_key_yoli.h), for the
// settings and the permission banner, and the GNOME custom shortcut (platform/dbus/gnome_shortcut.h)
// that the person adds and removes from the settings and that follows the hot key when it changes.
//
// Main thread. GNOME's settings are read and written through fon, as they may wait on the settings
// backend; each answer comes back on the main queue, and answers that arrive once the object is gone
// are dropped. Writes run one after another in the order asked.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/hot_key_config.h"
#include "app/hot_key_yoli.h"
#include "core/defaults.h"
#include "core/fon_ish.h"
#include "core/liveness.h"

namespace zarvo {

class HotKeyYollari {
 public:
  // Stored once a "zarvo --toggle" has arrived in a Wayland session: the desktop's own binding works.
  static constexpr const char* kToggleKeldi = "hk.toggleKeldi";

  struct Qismlari {
    bool wayland = false;  // platform/session_type.h
    bool gnome = false;    // the desktop is GNOME (gnomeSessiyasi)
    // The GlobalShortcuts portal's answer, asked at each look (cheap, main thread); empty: no
    // portal client, the portal counts as not offered.
    std::function<PortalTugmasi()> portal;
    FonIsh fon;
    // The hot key's keysym name in the current keymap ("d"), over the main thread's X connection.
    std::function<std::string(const HotKeyConfig&)> keysymNomi;
    std::filesystem::path dastur;  // the program "--toggle" runs
    Defaults* sozlamalar = nullptr;

    // The names of the seams left empty.
    std::vector<std::string> bosJoylar() const;
  };

  // Throws std::invalid_argument naming the empty seams. Asks GNOME's settings at once (through fon)
  // in a GNOME Wayland session.
  explicit HotKeyYollari(Qismlari q);
  ~HotKeyYollari();
  HotKeyYollari(const HotKeyYollari&) = delete;
  HotKeyYollari& operator=(const HotKeyYollari&) = delete;

  HotKeyHolati holat() const;
  // The shortcut the GlobalShortcuts portal reports bound, when it is offered and has one.
  std::optional<std::string> portalTugmasi() const;
  // Whether GNOME's custom shortcut can be added here, and whether ours is there now (as last read).
  bool gnomeMumkin() const;
  bool gnomeQoshilgan() const { return gnome_.has_value(); }
  // The line other compositors bind for hk; the command GNOME's shortcut runs; hk as the
  // GlobalShortcuts portal is asked to bind it.
  std::string kompozitorQatori(const HotKeyConfig& hk) const;
  std::string toggleBuyrugi() const;
  std::string portalgaTugma(const HotKeyConfig& hk) const;

  // Reads GNOME's settings again (the person may have removed ours there); tayyor on the main queue.
  void yangila(std::function<void()> tayyor = {});
  // Adds ours for hk, or takes it away; tayyor hears on the main queue whether it worked.
  void gnomegaQosh(const HotKeyConfig& hk, std::function<void(bool)> tayyor);
  void gnomedanOlibTashla(std::function<void(bool)> tayyor);
  // The hot key changed: ours in GNOME takes the new keys when it is there.
  void tugmaOzgardi(const HotKeyConfig& hk);
  // A "zarvo --toggle" arrived.
  void toggleKeldi();

 private:
  struct GnomeHolati {
    bool mumkin = false;
    std::optional<std::string> tugma;  // ours, when listed: its keys
  };
  // Runs ish through fon and takes GNOME's state it leaves, then tells tayyor whether ish worked.
  void gnomeIshi(std::function<bool()> ish, std::function<void(bool)> tayyor);

  Qismlari q_;
  bool gnomeMumkin_ = false;
  std::optional<std::string> gnome_;
  Liveness tirik_;
};

}  // namespace zarvo
