// Prefs: the user's speech and dictation settings in the settings store each call is given. Every
// property reads the store at each use and writes it at each assignment; nothing is cached, so a change in the
// settings takes effect at the next recording, insertion or clean-up. Thread-safe (the store is).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/apostrof.h"
#include "core/clock.h"

namespace zarvo {

class Defaults;

// How text reaches the frontmost application: pasted through the clipboard, or typed.
enum class InsertMode { fast = 0, slow = 1 };

namespace InsertModes {
const std::vector<InsertMode>& allCases();
std::string label(InsertMode mode);
std::optional<InsertMode> fromRaw(int raw);
}  // namespace InsertModes

namespace Prefs {
inline constexpr const char* kMicUID = "mic.uid";
inline constexpr const char* kInsertMode = "insert.mode";
inline constexpr const char* kOddiyApostrof = "oddiyApostrof";
inline constexpr const char* kDiagnostikaTugash = "diagnostikaTugash";

// The chosen input device; none means the system default.
std::optional<std::string> micUID(const Defaults& store);
void setMicUID(Defaults& store, const std::optional<std::string>& uid);

InsertMode insertMode(const Defaults& store);
void setInsertMode(Defaults& store, InsertMode mode);

Apostrof apostrof(const Defaults& store);
void setApostrof(Defaults& store, Apostrof style);

// Whether the 24-hour diagnostic log mode is on now. Turning it on starts a fresh 24-hour window.
bool diagnostika(const Defaults& store, const Clock& clock);
void setDiagnostika(Defaults& store, bool on, const Clock& clock);
}  // namespace Prefs

}  // namespace zarvo
