/*
 * Combines session facts, the portal's current answer, a stored flag and the last-read GNOME state
 * to tell which way the hot key takes. Reads and writes of GNOME's settings share one path: the
 * work runs through fon, the state is read back after it, and the main queue stores it before the
 * caller's callback runs. Until the first answer lands, a GNOME session counts as one without
 * usable custom shortcuts.
 */
#include "app/hot_key_yollari.h"

#include "core/bos_joylar.h"
#include "core/main_queue.h"
#include "core/vumra_log.h"
#include "platform/dbus/gnome_shortcut.h"

namespace zarvo {
namespace {

struct GnomeJavobi {
  bool ok = false;
  bool mumkin = false;
  std::optional<std::string> tugma;
};

// GNOME's state after a piece of work, read on the worker.
GnomeJavobi gnomeniOqi(bool ok) {
  GnomeJavobi j;
  j.ok = ok;
  // Read back even when the work failed, so the stored state follows what GNOME holds, not what
  // was asked.
  j.mumkin = GnomeShortcut::bormi();
  if (auto y = GnomeShortcut::oqi()) j.tugma = y->tugma;
  return j;
}

}  // namespace

std::vector<std::string> HotKeyYollari::Qismlari::bosJoylar() const {
  return bosJoylariniTop(*this, ixtiyoriy(wayland), ixtiyoriy(gnome), ixtiyoriy(portal), joy("fon", fon),
                         joy("keysymNomi", keysymNomi), joy("dastur", dastur), joy("sozlamalar", sozlamalar));
}

HotKeyYollari::HotKeyYollari(Qismlari q) : q_(toliq("HotKeyYollari", std::move(q))) {
  if (q_.wayland && q_.gnome) yangila();
}

HotKeyYollari::~HotKeyYollari() = default;

HotKeyHolati HotKeyYollari::holat() const {
  HotKeySessiyasi s;
  s.wayland = q_.wayland;
  s.gnome = q_.gnome && gnomeMumkin_;
  if (q_.portal) s.portal = q_.portal();
  s.gnomeTugmasi = gnome_.has_value();
  s.toggleKeldi = q_.sozlamalar->boolean(kToggleKeldi);
  return hotKeyHolati(s);
}

std::optional<std::string> HotKeyYollari::portalTugmasi() const {
  if (!q_.portal) return std::nullopt;
  const PortalTugmasi p = q_.portal();
  // A shortcut reported while the portal is not offered is dropped.
  return p.taklif ? p.tugma : std::nullopt;
}

bool HotKeyYollari::gnomeMumkin() const { return q_.wayland && q_.gnome && gnomeMumkin_; }

std::string HotKeyYollari::kompozitorQatori(const HotKeyConfig& hk) const {
  // The zarvo:: prefix is needed: unqualified, the name finds this one-argument member instead of
  // the free function.
  return zarvo::kompozitorQatori(hk, q_.keysymNomi(hk), q_.dastur);
}

std::string HotKeyYollari::toggleBuyrugi() const { return zarvo::toggleBuyrugi(q_.dastur); }

std::string HotKeyYollari::portalgaTugma(const HotKeyConfig& hk) const {
  return zarvo::portalgaTugma(hk, q_.keysymNomi(hk));
}

void HotKeyYollari::gnomeIshi(std::function<bool()> ish, std::function<void(bool)> tayyor) {
  q_.fon([this, ish = std::move(ish), tayyor = std::move(tayyor), tirik = tirik_.watch()] {
    GnomeJavobi j = gnomeniOqi(ish());
    postToMain([this, j, tayyor, tirik] {
      // Tested before any member is touched, since the object may have gone while the work ran.
      if (!tirik) return;
      gnomeMumkin_ = j.mumkin;
      gnome_ = j.tugma;
      if (tayyor) tayyor(j.ok);
    });
  });
}

void HotKeyYollari::yangila(std::function<void()> tayyor) {
  gnomeIshi([] { return true; }, [tayyor = std::move(tayyor)](bool) {
    if (tayyor) tayyor();
  });
}

void HotKeyYollari::gnomegaQosh(const HotKeyConfig& hk, std::function<void(bool)> tayyor) {
  // Both strings are built before the work is queued, because keysymNomi uses the main thread's X
  // connection; the worker gets copies.
  const GnomeShortcut::Yozuv yozuv{gnomeTugmasi(hk, q_.keysymNomi(hk)), toggleBuyrugi()};
  gnomeIshi(
      [yozuv] {
        auto r = GnomeShortcut::yoz(yozuv);
        if (r) VumraLog::write("GNOME tugmasi qoʻshildi: " + yozuv.tugma + " → " + yozuv.buyruq);
        else VumraLog::write("GNOME tugmasi qoʻshilmadi: " + r.error().text);
        return r.ok();
      },
      std::move(tayyor));
}

void HotKeyYollari::gnomedanOlibTashla(std::function<void(bool)> tayyor) {
  gnomeIshi(
      [] {
        auto r = GnomeShortcut::ochir();
        if (r) VumraLog::write("GNOME tugmasi olib tashlandi");
        else VumraLog::write("GNOME tugmasi olib tashlanmadi: " + r.error().text);
        return r.ok();
      },
      std::move(tayyor));
}

void HotKeyYollari::tugmaOzgardi(const HotKeyConfig& hk) {
  // While gnome_ is empty nothing is written, so a change of keys alone adds no shortcut. The
  // empty callback is fine, as gnomeIshi tests it.
  if (gnome_) gnomegaQosh(hk, {});
}

void HotKeyYollari::toggleKeldi() {
  // Later arrivals find the flag set and skip the write.
  if (q_.wayland && !q_.sozlamalar->boolean(kToggleKeldi)) q_.sozlamalar->setBool(kToggleKeldi, true);
}

}  // namespace zarvo
