/*
 * Keeps state_ in step with what the portal client reports and passes its presses on to
 * ulanish.pressed. The constructor gives the client four callbacks that reach back into this
 * object, then takes ownership of it. bind() sends one request whose outcome comes back to
 * answered(), while lost() and triggerChanged may alter the same state_ later.
 */
#include "app/portal_hot_key.h"

#include "core/bos_joylar.h"
#include "core/vumra_log.h"

namespace zarvo {
namespace {

constexpr const char* kDescription = "Diktovkani boshlash va toʻxtatish";

// The desktop reports no keys as an empty trigger.
std::optional<std::string> trigger(const std::string& t) {
  return t.empty() ? std::nullopt : std::optional(t);
}

}  // namespace

PortalHotKey::PortalHotKey(PortalFactory makePortal) {
  toliq("PortalHotKey", joy("makePortal", makePortal));
  GlobalShortcutsPortal::Ulanish u;
  u.offered = [this] { state_.taklif = true; };
  u.pressed = [this] {
    VumraLog::write("toggle: portal orqali");
    // Read at each press, so the handler may be set after construction; while it is empty a press
    // is only logged.
    if (ulanish.pressed) ulanish.pressed();
  };
  u.triggerChanged = [this](const std::string& t) {
    VumraLog::write("hotkey: portal tugmasi endi «" + t + "»");
    state_.tugma = trigger(t);
  };
  u.lost = [this](const std::string& why, bool portalGone) { lost(why, portalGone); };
  portal_ = makePortal(std::move(u));
}

PortalHotKey::~PortalHotKey() = default;

void PortalHotKey::bind(const std::string& preferredTrigger) {
  portal_->bind(preferredTrigger, kDescription, [this](GlobalShortcutsPortal::Natija n) { answered(n); });
}

void PortalHotKey::answered(const GlobalShortcutsPortal::Natija& n) {
  if (n) {
    state_ = {true, trigger(n.value())};
    if (!state_.tugma) VumraLog::write("hotkey: portal tugmani bogʻladi, lekin ish stoli unga tugma bermadi");
    return;
  }
  // taklif is left as it was: a refused binding does not mean that the portal is gone, unlike
  // portalGone in lost().
  state_.tugma.reset();
  VumraLog::write("hotkey: portal orqali bogʻlanmadi — " + n.error().text +
                  "; diktovka tugmasi X oynalarida ishlaydi");
}

void PortalHotKey::lost(const std::string& why, bool portalGone) {
  state_.tugma.reset();
  if (portalGone) state_.taklif = false;
  VumraLog::write("hotkey: portal tugmasi endi ishlamaydi (" + why + "); diktovka tugmasi X oynalarida ishlaydi");
}

}  // namespace zarvo
