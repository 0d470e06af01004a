#include "app/native_text_window.h"

#include "app/mutter_session.h"
#include "app/sway_session.h"
#include "support/daemon.h"
#include "support/file_text.h"

namespace zarvo::test {

NativeTextWindow::NativeTextWindow(const MutterSession& session) : NativeTextWindow(session.env()) {}

NativeTextWindow::NativeTextWindow(const SwaySession& session) : NativeTextWindow(session.env()) {}

NativeTextWindow::NativeTextWindow(std::vector<std::pair<std::string, std::string>> env) {
  env.emplace_back("GDK_BACKEND", "wayland");
  // GTK does not start without a runtime folder, whatever WAYLAND_DISPLAY names.
  env.emplace_back("XDG_RUNTIME_DIR", dir_.path().string());
  // GTK's accessibility bridge would start a bus of its own on the session's.
  env.emplace_back("NO_AT_BRIDGE", "1");
  pid_ = spawnDaemon({"/usr/bin/python3", ZARVO_NATIVE_TEXT_WINDOW, (dir_.path() / "text").string(),
                      (dir_.path() / "focus").string()},
                     -1, (dir_.path() / "window.log").string(), env);
}

NativeTextWindow::~NativeTextWindow() { stopDaemon(pid_); }

bool NativeTextWindow::waitForFocus(double seconds) const {
  return waitForDaemon([&] { return fileText(dir_.path() / "focus") == "focus"; }, seconds);
}

std::string NativeTextWindow::text() const { return fileText(dir_.path() / "text"); }

}  // namespace zarvo::test
