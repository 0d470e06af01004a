// NativeInput: a way to put text into the window that has the keyboard when X cannot reach it: a
// native Wayland window, while Zarvo itself runs under XWayland. One implementation per
// compositor family (the wlroots protocols, the desktop portal); the composition root picks one,
// or none, and hands it to the Inserter (app/inserter.h).
//
// Main thread only. insert() returns at once; `done` is called once, on the main thread, possibly
// before insert() returns. An object destroyed with an insertion under way may drop its `done`.
#pragma once

#include <functional>
#include <string>

namespace zarvo {

class NativeInput {
 public:
  // delivered: the text was sent to the focused window; refused: the person or the desktop said
  // no, or closed the session; unavailable: this way is not there now (no portal, the compositor
  // went away); failed: it started and broke.
  enum class Outcome { delivered, refused, unavailable, failed };
  using Done = std::function<void(Outcome outcome, std::string reason)>;

  virtual ~NativeInput() = default;

  // For the log: "virtual-keyboard", "remote-desktop portal".
  virtual std::string name() const = 0;

  // Whether this way only presses the paste key: the caller then puts the text on the clipboard
  // first, as for an X paste, and gives the person's clipboard back afterwards; insert() ignores
  // its text.
  virtual bool pastesFromClipboard() const { return false; }

  // Sends text (UTF-8, may hold U+02BB) to the focused native window. `reason` is empty when it was
  // delivered, else a short Uzbek sentence for the log and the person ("ruxsat berilmadi").
  virtual void insert(const std::string& text, Done done) = 0;
};

}  // namespace zarvo
