// Clipboard: lets a fast insertion borrow the user's clipboard (the X CLIPBOARD selection) for one
// paste: take a snapshot of what the current owner offers, put the dictated text there for a
// moment, and later put the snapshot back, but only if the clipboard is still ours with that
// very text.
//
// The temporary text carries the target "x-kde-passwordManagerHint" = "secret", which clipboard
// managers honour by neither recording nor showing it. A snapshot reads every format of the
// current owner (platform/x11/x11_clipboard_snapshot.h), over the X connection it is handed, within
// one time budget and byte cap. An owner
// that does not give its content within them yields a snapshot that is not `olindi`: the caller
// must then leave the clipboard alone, since putting such a snapshot back would lose the user's
// copy. Main thread only (the Qt clipboard).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QClipboard;

namespace zarvo {
class X11Display;
}

namespace zarvo::Clipboard {

inline constexpr const char* kParolBelgisi = "x-kde-passwordManagerHint";
inline constexpr const char* kParolBelgisiQiymati = "secret";
// How long a whole snapshot may wait for the clipboard's owner, and how much of its content it keeps.
inline constexpr std::chrono::milliseconds kByudjet{1000};
inline constexpr std::size_t kBaytChegarasi = 32u << 20;

// A snapshot: per item, its (format, bytes) pairs in the owner's order. An X selection has one
// owner, so there is at most one item. Formats carry Qt's names (the X text types are
// "text/plain"), so that Qt offers them again as the owner did.
struct Nusxa {
  std::vector<std::vector<std::pair<std::string, std::string>>> elementlar;
  // False when the owner did not give its content within the budget and the cap.
  bool olindi = true;

  bool boshmi() const { return elementlar.empty(); }
  // "1 element, 3 tur": items and (format, bytes) pairs, for the log; "olinmadi" when not taken.
  std::string tavsif() const;
};

Nusxa nusxaOl(QClipboard& clipboard, X11Display& x11, std::chrono::milliseconds byudjet = kByudjet,
              std::size_t baytChegarasi = kBaytChegarasi);

// Makes the text, marked as a secret, the clipboard's content, and returns the mark of this write.
std::uint64_t vaqtinchaYoz(const std::string& text, QClipboard& clipboard);

// Whether the clipboard still holds the write with this mark (no one has copied since).
bool bizniki(QClipboard& clipboard, std::uint64_t belgi);

// Whether another application has fetched the text of the write with this mark.
bool olindimi(QClipboard& clipboard, std::uint64_t belgi);

// Whether anyone has asked which formats the write with this mark offers. A Wayland compositor
// asks as soon as an X window takes the clipboard, and hands the text to its own windows only once
// it has the answer: a paste key pressed before that pastes what the clipboard held before.
bool turlariSoraldimi(QClipboard& clipboard, std::uint64_t belgi);

// Puts the snapshot back when the write with this mark is still there: an empty snapshot leaves
// the clipboard without owner. True when the clipboard now holds the snapshot; false when it did
// nothing (someone copied meanwhile, or the snapshot was not taken) or the write failed.
bool tikla(const Nusxa& nusxa, QClipboard& clipboard, std::uint64_t belgi);

}  // namespace zarvo::Clipboard
