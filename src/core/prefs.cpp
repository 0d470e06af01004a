/*
 * Translates between typed settings and the plain values kept under fixed keys of the given store.
 * The diagnostic mode is stored as its end time, not as a flag, so it runs out without anyone
 * clearing it.
 */
#include "core/prefs.h"

#include "core/defaults.h"
#include "core/vumra_log.h"

namespace zarvo {

const std::vector<InsertMode>& InsertModes::allCases() {
  static const std::vector<InsertMode> all{InsertMode::fast, InsertMode::slow};
  return all;
}

std::string InsertModes::label(InsertMode mode) {
  return mode == InsertMode::slow ? "Sekin (belgima-belgi yozish) — qoʻyish ishlamasa"
                                  : "Tez (clipboard orqali qoʻyish) — tavsiya etiladi";
}

std::optional<InsertMode> InsertModes::fromRaw(int raw) {
  if (raw == 0) return InsertMode::fast;
  if (raw == 1) return InsertMode::slow;
  return std::nullopt;
}

std::optional<std::string> Prefs::micUID(const Defaults& store) {
  return store.text(kMicUID);
}

void Prefs::setMicUID(Defaults& store, const std::optional<std::string>& uid) {
  if (uid) store.setText(kMicUID, *uid);
  else store.remove(kMicUID);
}

InsertMode Prefs::insertMode(const Defaults& store) {
  // Any number but 1 reads as fast: a stored 7 still gives a usable mode, where fromRaw(7) gives
  // none.
  return store.integer(kInsertMode) == 1 ? InsertMode::slow : InsertMode::fast;
}

void Prefs::setInsertMode(Defaults& store, InsertMode mode) { store.setInt(kInsertMode, static_cast<int>(mode)); }

Apostrof Prefs::apostrof(const Defaults& store) {
  return store.boolean(kOddiyApostrof) ? Apostrof::oddiy : Apostrof::standart;
}

void Prefs::setApostrof(Defaults& store, Apostrof style) { store.setBool(kOddiyApostrof, style == Apostrof::oddiy); }

bool Prefs::diagnostika(const Defaults& store, const Clock& clock) {
  std::optional<double> tugash;
  if (auto v = store.object(kDiagnostikaTugash)) {
    // A value that is neither a double nor an integer leaves tugash empty, which counts as off.
    if (auto* d = std::get_if<double>(&*v)) tugash = *d;
    else if (auto* i = std::get_if<std::int64_t>(&*v)) tugash = static_cast<double>(*i);
  }
  // The time left must be above zero and at most diagnostikaMuddati, so setting the clock back
  // after turning the mode on also turns it off.
  return LogSiyosati::diagnostikaFaolmi(tugash, clock.wall());
}

void Prefs::setDiagnostika(Defaults& store, bool on, const Clock& clock) {
  if (on) store.setDouble(kDiagnostikaTugash, clock.wall() + LogSiyosati::diagnostikaMuddati);
  else store.remove(kDiagnostikaTugash);
}

}  // namespace zarvo
