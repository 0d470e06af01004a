// Inserter: puts the text of a finished dictation at the cursor of the focused application, as
// the insert-mode preference says (read at each call):
//  - fast: the text goes on the clipboard (Clipboard), Ctrl+V is sent through XTest, and the
//    user's clipboard comes back once the target has fetched the text and at least
//    kTiklashKechikishi has passed (at the latest kTiklashChegarasi after the paste), and only if
//    no one has copied meanwhile;
//  - slow: the text is typed character by character through XTest on the serial queue
//    "com.rurizide.dictation.sekin-kiritish", at least kTerishPauzasi apart.
// Before sending keys both modes wait for modifier keys the user still holds (Alt from the hot
// key) to come up, so the target does not see Ctrl+Alt+V or Alt+letter.
#pragma once

#include <chrono>
#include <string>

#include "core/taymer.h"

namespace zarvo::Inserter {

inline constexpr std::chrono::milliseconds kTiklashKechikishi{1000};
inline constexpr std::chrono::milliseconds kTiklashChegarasi{5000};
inline constexpr std::chrono::microseconds kTerishPauzasi{1500};
inline constexpr std::chrono::milliseconds kModifikatorKutish{1500};
inline constexpr const char* kSekinNavbat = "com.rurizide.dictation.sekin-kiritish";

// Main thread; taymer: the main loop's timers, for the clipboard restore. True when insertion was
// started: the paste was sent, or typing was queued (it returns before typing ends). False when
// nothing was inserted: empty text, no X server with XTEST, or the paste keys could not be sent;
// in that last case the text stays on the clipboard.
bool insert(const std::string& text, const Rejalashtiruvchi& taymer);

// Whether synthetic key input is possible now (an X server with XTEST).
bool ishonchli();

}  // namespace zarvo::Inserter
