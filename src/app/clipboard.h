// Clipboard: lets a fast insertion borrow the user's clipboard (the X CLIPBOARD selection) for one
// paste: take a snapshot of what the current owner offers, put the dictated text there for a
// moment, and later put the snapshot back, but only if the clipboard is still ours with that
// very text.
//
// The temporary text carries the target "x-kde-passwordManagerHint" = "secret", which clipboard
// managers honour by neither recording nor showing it. A snapshot reads every format of the
// current owner except the X pseudo-targets; an owner that does not answer within the budget
// gives an empty snapshot instead of freezing the caller. Main thread only (the Qt clipboard).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QClipboard;

namespace zarvo::Clipboard {

inline constexpr const char* kParolBelgisi = "x-kde-passwordManagerHint";
inline constexpr const char* kParolBelgisiQiymati = "secret";
// How long a snapshot may wait for the clipboard's owner.
inline constexpr std::chrono::milliseconds kByudjet{1000};

// A snapshot: per item, its (format, bytes) pairs in the owner's order. An X selection has one
// owner, so there is at most one item.
struct Nusxa {
  std::vector<std::vector<std::pair<std::string, std::string>>> elementlar;

  bool boshmi() const { return elementlar.empty(); }
  // "1 element, 3 tur": items and (format, bytes) pairs, for the log.
  std::string tavsif() const;
};

Nusxa nusxaOl(QClipboard& clipboard, std::chrono::milliseconds byudjet = kByudjet);

// Makes the text, marked as a secret, the clipboard's content, and returns the mark of this write.
std::uint64_t vaqtinchaYoz(const std::string& text, QClipboard& clipboard);

// Whether the clipboard still holds the write with this mark (no one has copied since).
bool bizniki(QClipboard& clipboard, std::uint64_t belgi);

// Whether another application has fetched the text of the write with this mark.
bool olindimi(QClipboard& clipboard, std::uint64_t belgi);

// Puts the snapshot back when the write with this mark is still there: an empty snapshot leaves
// the clipboard without owner. True when the clipboard now holds the snapshot; false when it did
// nothing (someone copied meanwhile) or the write failed.
bool tikla(const Nusxa& nusxa, QClipboard& clipboard, std::uint64_t belgi);

}  // namespace zarvo::Clipboard
