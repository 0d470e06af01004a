// Inserter: puts the text of a finished dictation at the cursor of the focused application, as
// the insert-mode preference says (read at each call):
//  - fast: the text goes on the clipboard (Clipboard), Ctrl+V is sent through XTest, and the
//    user's clipboard comes back once the target has fetched the text and at least
//    kTiklashKechikishi has passed (at the latest kTiklashChegarasi after the paste), and only if
//    no one has copied meanwhile; when the clipboard's owner does not give its content within the
//    snapshot's budget (Clipboard::nusxaOl), the clipboard is left alone and the text is typed;
//  - slow: the text is typed character by character through XTest on the serial queue
//    "com.rurizide.dictation.sekin-kiritish", at least kTerishPauzasi apart.
// Before sending keys both modes wait, on main-loop timers, until the user holds no key: a
// modifier left from the hot key would turn Ctrl+V into Ctrl+Alt+V, and the hot key's own letter
// keeps its grab active, so our keys would reach us instead of the focused window. Keys still down
// after kTugmaKutish are released synthetically.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/taymer.h"

namespace zarvo::Inserter {

inline constexpr std::chrono::milliseconds kTiklashKechikishi{1000};
inline constexpr std::chrono::milliseconds kTiklashChegarasi{5000};
inline constexpr std::chrono::microseconds kTerishPauzasi{1500};
inline constexpr std::chrono::milliseconds kTugmaKutish{1500};
inline constexpr const char* kSekinNavbat = "com.rurizide.dictation.sekin-kiritish";

// How a started insertion ended: typed, or pasted and taken by a window (kiritildi); pasted, but
// no window took the text before kTiklashChegarasi and the user's clipboard is back (olinmadi);
// the keys could not be sent, and the text stays on the clipboard when it was pasted (yuborilmadi).
enum class Oqibat { kiritildi, olinmadi, yuborilmadi };

// Main thread; taymer: the main loop's timers. True when insertion was started; `tugadi` then
// hears, on the main thread, how it ended (typing is only queued by then). False when nothing can
// be inserted: empty text, or no X server with XTEST.
bool insert(const std::string& text, const Rejalashtiruvchi& taymer, std::function<void(Oqibat)> tugadi = {});

// Whether synthetic key input is possible now (an X server with XTEST).
bool ishonchli();

// Whether a paste still waits to give the user's clipboard back.
bool tiklashKutilyapti();
// Gives the user's clipboard back now for every paste still waiting, as the process ends while it
// still owns the clipboard (quit from the tray, SIGTERM at logout, an update install).
void tiklashniYakunla();

}  // namespace zarvo::Inserter
