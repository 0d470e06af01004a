// x11ClipboardSnapshot(): what the owner of the CLIPBOARD selection offers, every format with its
// bytes, read over the X connection it is handed under one deadline for the whole snapshot and one cap on
// the bytes kept, so that a hung, slow or flooding owner costs at most that time and memory (Qt's
// own reads wait 5 s for every request and keep whatever arrives).
//
// The owner's target list is asked first (more than 1,000 targets are refused), their names in one
// exchange with the X server; then each format in turn, large ones through the INCR protocol, the
// deadline checked before each. Protocol targets (TARGETS, MULTIPLE, TIMESTAMP, ...), X resources
// (PIXMAP, WINDOW, ...) and ids that name no atom are not formats and are skipped; a format the
// owner refuses is left out.
// The result is `olindi` only when every format was answered in time and within the cap; then
// formatlar holds (atom name, bytes) in the owner's order, 32-bit items as 4-byte host-order words.
// `egasiYoq`: no one owns CLIPBOARD. `olinmadi`: the owner did not answer in time, sent more than
// the cap or too many targets; sabab says which, for the log.
//
// Blocking, on the thread that uses x11 (the application's main thread). Events other than the
// answers it waits for are dropped from x11's queue. Do not call it while this process owns
// CLIPBOARD on the calling thread's event loop: that owner could not answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zarvo {

class X11Display;

struct SelectionSnapshot {
  enum class Natija { egasiYoq, olindi, olinmadi };
  Natija natija = Natija::egasiYoq;
  std::vector<std::pair<std::string, std::string>> formatlar;
  std::string sabab;
};

SelectionSnapshot x11ClipboardSnapshot(X11Display& x11, std::chrono::milliseconds byudjet, std::size_t baytChegarasi);

}  // namespace zarvo
