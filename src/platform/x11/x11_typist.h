// X11Typist: synthetic keyboard input through the XTEST extension, on a private X connection.
//
// Not thread-safe: one thread at a time uses an object (the paste on the main thread, typing on
// the slow-typing queue each have their own). Each owns its connection, as the typing one lives on
// its queue's thread and Xlib runs without thread locking. open() gives none without an X server
// or XTEST.
//
// Characters the current layout has are typed with their own key (with Shift when needed). Any
// other character is typed by giving a spare key code (one without symbols) its keysym first;
// several spare keys are used in turn, and a key is only given a new keysym after a pause, so a
// target that looks the keymap up late still reads the right character. The spare keys get their
// empty map back (after the same pause) before type() returns. CapsLock is switched off while
// typing and on again afterwards, so it does not change the case of typed letters.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/x11/x11_display.h"

namespace zarvo {

class X11Typist {
 public:
  static std::unique_ptr<X11Typist> open();
  ~X11Typist();
  X11Typist(const X11Typist&) = delete;
  X11Typist& operator=(const X11Typist&) = delete;

  // How many keys are held down now. Any held key spoils synthetic input: a modifier turns Ctrl+V
  // into Ctrl+Alt+V, and the letter of a hot key keeps that key's grab active, so that our keys
  // go to the grabbing client instead of the focused window. Callers wait (on a timer) until none.
  int heldKeys();
  // Releases every held key synthetically, which also ends a grab they keep active. Returns how
  // many it released.
  int releaseHeldKeys();

  // Sends Ctrl+V. `down` tells whether Control and V went down, `up` whether both came up again;
  // false when the keyboard has no key for Control or for V, or the server refused the events.
  struct Paste {
    bool down = false;
    bool up = false;
  };
  Paste pressCtrlV();

  // Types the code points in order, each as a key press and release, pausing `pause` after each.
  // "\n" is Return and "\t" is Tab; other control characters ("\r" too) are skipped. Returns
  // false when it stopped early: a character needed a spare key and the keyboard map has none,
  // or the server refused an event. The characters before it have been typed.
  bool type(const std::u32string& text, std::chrono::microseconds pause);

 private:
  explicit X11Typist(std::unique_ptr<X11Display> display) : display_(std::move(display)) {}
  std::vector<unsigned char> keysDown();

  std::unique_ptr<X11Display> display_;
};

}  // namespace zarvo
