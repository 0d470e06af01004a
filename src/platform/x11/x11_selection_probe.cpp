/*
 * Asks the clipboard owner for its target list through a throwaway window, then alternates between
 * draining the event queue and polling the socket until a reply arrives or the deadline passes.
 * Having no X server gives yoq, just as having no owner does.
 */
#include "platform/x11/x11_selection_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

#include "platform/x11/x11_display.h"
#include "platform/x11/x11_error_trap.h"

namespace zarvo {

SelectionOwner x11ProbeClipboardOwner(double timeoutSeconds) {
  auto display = X11Display::open();
  if (!display) return SelectionOwner::yoq;
  Display* dpy = display->get();
  Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  if (XGetSelectionOwner(dpy, clipboard) == None) return SelectionOwner::yoq;

  Atom targets = XInternAtom(dpy, "TARGETS", False);
  Atom property = XInternAtom(dpy, "ZARVO_PROBE", False);
  Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XConvertSelection(dpy, clipboard, targets, property, window, CurrentTime);
  XFlush(dpy);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  SelectionOwner result = SelectionOwner::jim;
  while (result == SelectionOwner::jim) {
    // Drained before poll(), which cannot see events Xlib has already read into its own queue.
    while (XPending(dpy) > 0) {
      XEvent event;
      XNextEvent(dpy, &event);
      // A refusal also arrives as SelectionNotify, so it counts as an answer.
      if (event.type == SelectionNotify && event.xselection.requestor == window) {
        result = SelectionOwner::javobBerdi;
        break;
      }
    }
    if (result != SelectionOwner::jim) break;
    // Rounds down to whole milliseconds; stopping at zero keeps a negative timeout, which waits
    // without limit, from poll().
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{display->fd(), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left.count()));
  }
  X11ErrorTrap trap(dpy);
  XDestroyWindow(dpy, window);
  trap.finish();
  return result;
}

}  // namespace zarvo
