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

std::optional<std::string> Prefs::micUID() {
  return Defaults::standard().text(kMicUID);
}

void Prefs::setMicUID(const std::optional<std::string>& uid) {
  if (uid) Defaults::standard().setText(kMicUID, *uid);
  else Defaults::standard().remove(kMicUID);
}

InsertMode Prefs::insertMode() {
  return Defaults::standard().integer(kInsertMode) == 1 ? InsertMode::slow : InsertMode::fast;
}

void Prefs::setInsertMode(InsertMode mode) { Defaults::standard().setInt(kInsertMode, static_cast<int>(mode)); }

Apostrof Prefs::apostrof() {
  return Defaults::standard().boolean(kOddiyApostrof) ? Apostrof::oddiy : Apostrof::standart;
}

void Prefs::setApostrof(Apostrof style) { Defaults::standard().setBool(kOddiyApostrof, style == Apostrof::oddiy); }

bool Prefs::diagnostika(const Clock& clock) {
  std::optional<double> tugash;
  if (auto v = Defaults::standard().object(kDiagnostikaTugash)) {
    if (auto* d = std::get_if<double>(&*v)) tugash = *d;
    else if (auto* i = std::get_if<std::int64_t>(&*v)) tugash = static_cast<double>(*i);
  }
  return LogSiyosati::diagnostikaFaolmi(tugash, clock.wall());
}

void Prefs::setDiagnostika(bool on, const Clock& clock) {
  if (on) Defaults::standard().setDouble(kDiagnostikaTugash, clock.wall() + LogSiyosati::diagnostikaMuddati);
  else Defaults::standard().remove(kDiagnostikaTugash);
}

}  // namespace zarvo
