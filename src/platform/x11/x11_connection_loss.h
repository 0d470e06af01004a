// The X connection lost (the X server or XWayland went away: a logout, a compositor that quit): on
// any of the process's Xlib connections, on whichever thread reads it first, the loss becomes one
// call of the handler given to watchX11ConnectionLoss() instead of Xlib's default, which ends the
// process with exit(1) from that thread while the others run on beside the static destructors.
//
// Xlib keeps one I/O error handler per process, like the error trap's (x11_error_trap.h), and Qt's
// xcb plugin sets its own as the QApplication is made: install this after that. Xlib also ends the
// process through each connection's own exit handler once the I/O handler returns; keepOnLoss(dpy)
// replaces it with one that returns, so the Xlib call that met the loss returns too, and the
// connection's later calls fail at once (X11Display::open does this for every connection of ours).
// A thread that reads a connection must then stop waiting on it (the key grab's does).
#pragma once

using Display = struct _XDisplay;

namespace zarvo {

// lost runs at most once per process, on the thread that met the loss, which may hold Xlib's and
// other locks: it must only hand the news on (write to a pipe), never block or call Xlib.
void watchX11ConnectionLoss(void (*lost)());

// Whether a loss was met (and handed to watchX11ConnectionLoss's handler). Any thread.
bool x11ConnectionLost();

// The connection's loss leaves the process running; see above.
void keepOnX11ConnectionLoss(Display* dpy);

}  // namespace zarvo
