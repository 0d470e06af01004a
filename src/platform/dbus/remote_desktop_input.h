// RemoteDesktopInput: the way into native Wayland windows on GNOME and KDE, through the keyboard of
// the desktop portal's RemoteDesktop (org.freedesktop.portal.RemoteDesktop). It pastes from the
// clipboard (pastesFromClipboard): the caller puts the text there, XWayland's clipboard reaches
// native windows on these desktops, and insert() presses Ctrl+V through the portal. Typing key by key cannot take its place: the
// compositor drops a character its keyboard map lacks, and ʻ (U+02BB) is such a character in most
// layouts.
//
// The first insert() of a run asks the portal for a session with the keyboard alone; the desktop
// asks the person. Where the portal keeps permissions (RemoteDesktop version 2 and later) the
// session is asked to last until revoked, and the token the portal hands back is kept in the
// settings under kRestoreToken (never written to the log), so that later runs start it without
// asking; each start gives a new token, which replaces the old. Insertions that come while it asks
// wait for the answer. What ends an insertion otherwise, in words (the reason given to `done`):
//  - refused: the person said no, or left the keyboard out; remembered for the run, so later
//    insertions end the same way without asking again. Also when the session is closed while an
//    insertion waits on it.
//  - unavailable: no portal on the bus, or one without RemoteDesktop.
//  - failed: the portal ended the request, answered with an error, did not answer within the
//    limit, or left the bus.
// A session closed by the person or the portal, or lost with the portal, is asked for again at
// the next insertion.
//
// Ctrl and V are pressed by their evdev key codes, which name places on the keyboard: Ctrl+V is
// found at the same place under a Cyrillic layout, which has no "v" for a keysym to name.
//
// Main thread only, with a running Qt event loop. `done` is called once, on the main thread, never
// inside insert(); destroying the object closes its session and drops the insertions still waiting
// (their `done` is not called).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/native_input.h"

namespace zarvo {

class Defaults;

class RemoteDesktopInput final : public NativeInput {
 public:
  static constexpr const char* kRestoreToken = "rd.restoreToken";
  // How long the portal may take to answer one request, the person's reading of its dialog included.
  static constexpr std::chrono::milliseconds kAnswerLimit{120'000};

  // sozlamalar keeps the restore token and must outlive the object. busAddress: a bus to use
  // instead of the session bus (tests).
  explicit RemoteDesktopInput(Defaults& sozlamalar, const std::string& busAddress = {},
                              std::chrono::milliseconds answerLimit = kAnswerLimit);
  ~RemoteDesktopInput() override;
  RemoteDesktopInput(const RemoteDesktopInput&) = delete;
  RemoteDesktopInput& operator=(const RemoteDesktopInput&) = delete;

  std::string name() const override { return "remote-desktop portal"; }
  bool pastesFromClipboard() const override { return true; }
  void insert(const std::string& text, Done done) override;

 private:
  class Session;
  std::unique_ptr<Session> session_;
};

}  // namespace zarvo
