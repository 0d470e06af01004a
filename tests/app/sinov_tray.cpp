/*
 * Plays the tray's side of the docking protocol over an X connection of its own. The constructor
 * makes a window, takes the tray selection with it and announces it; belginiKut then reads events
 * until a dock request names an icon window, and moves that window into its own. Without a display
 * the object stays inert.
 */
#include "app/sinov_tray.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/x11/x11_test_clients.h"

namespace zarvo::test {
namespace {

constexpr int kJoy = 8;       // where the tray's window sits on the screen
constexpr int kOlcham = 32;   // the tray's window and the docked icon, square
constexpr long kSoraDock = 0;  // SYSTEM_TRAY_REQUEST_DOCK

}  // namespace

struct SinovTray::Ichki {
  Display* dpy = XOpenDisplay(nullptr);
  Window oyna = 0;
  Atom opcode = 0;
  Window belgi = 0;
};

SinovTray::SinovTray() : i_(new Ichki) {
  Display* dpy = i_->dpy;
  if (!dpy) return;
  const Window ildiz = DefaultRootWindow(dpy);
  XSetWindowAttributes a{};
  // Keeps a window manager from moving or framing the window; the point belginiKut returns relies
  // on it staying at kJoy.
  a.override_redirect = True;
  a.background_pixel = BlackPixel(dpy, 0);
  i_->oyna = XCreateWindow(dpy, ildiz, kJoy, kJoy, kOlcham, kOlcham, 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(dpy, i_->oyna);
  const Atom tanlov = XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False);
  i_->opcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
  XSetSelectionOwner(dpy, tanlov, i_->oyna, CurrentTime);
  // Clients that started earlier learn of the new tray from this message.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = ildiz;
  e.xclient.message_type = XInternAtom(dpy, "MANAGER", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = static_cast<long>(tanlov);
  e.xclient.data.l[2] = static_cast<long>(i_->oyna);
  XSendEvent(dpy, ildiz, False, StructureNotifyMask, &e);
  // Xlib buffers requests; this makes the server handle them before the constructor returns.
  XSync(dpy, False);
}

SinovTray::~SinovTray() {
  if (i_->dpy) {
    if (i_->oyna) XDestroyWindow(i_->dpy, i_->oyna);
    XCloseDisplay(i_->dpy);
  }
  delete i_;
}

bool SinovTray::ishlaydi() const { return i_->dpy && i_->oyna; }

std::optional<std::pair<int, int>> SinovTray::belginiKut(double soniya) {
  if (!ishlaydi()) return std::nullopt;
  Display* dpy = i_->dpy;
  const bool keldi = waitFor(
      [&] {
        // Empties the queue on each poll. If several requests are waiting, the last one wins, and
        // belgi stays set for later calls.
        while (XPending(dpy)) {
          XEvent e;
          XNextEvent(dpy, &e);
          if (e.type == ClientMessage && e.xclient.message_type == i_->opcode && e.xclient.data.l[1] == kSoraDock)
            i_->belgi = static_cast<Window>(e.xclient.data.l[2]);
        }
        return i_->belgi != 0;
      },
      soniya);
  if (!keldi) return std::nullopt;
  XReparentWindow(dpy, i_->belgi, i_->oyna, 0, 0);
  XResizeWindow(dpy, i_->belgi, kOlcham, kOlcham);
  XMapRaised(dpy, i_->belgi);
  XSync(dpy, False);
  // The icon fills the tray window, so its middle on the screen is 8 + 32 / 2 = 24 both ways.
  return std::make_pair(kJoy + kOlcham / 2, kJoy + kOlcham / 2);
}

}  // namespace zarvo::test
