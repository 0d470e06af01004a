// The overlay on the X server, as the application shows it: it never takes the keyboard from the
// window the person dictates into.
#include "app/overlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "platform/qt/qt_taymer.h"
#include "platform/x11/x11_test_clients.h"

// After gtest and Qt: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zarvo {
namespace {

Window focus(Display* dpy) {
  Window w = None;
  int revert = 0;
  XGetInputFocus(dpy, &w, &revert);
  return w;
}

TEST(OverlayX11, NeverTakesTheKeyboard) {
  test::TestReceiver receiver;
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  const Window dictatedInto = focus(dpy);
  ASSERT_NE(dictatedInto, Window(None));

  Overlay overlay(qtRejalashtiruvchi());
  overlay.show("Yozilmoqda…", true);
  overlay.vaqtincha("Matnga oʻgirilmoqda…", 5);
  ASSERT_TRUE(test::waitFor([&] { return overlay.panel()->isVisible(); }, 5,
                            [] { QApplication::processEvents(QEventLoop::AllEvents, 10); }));
  // What a window manager reads before it gives a window the keyboard.
  XWMHints* hints = XGetWMHints(dpy, overlay.panel()->winId());
  ASSERT_NE(hints, nullptr);
  EXPECT_TRUE(hints->flags & InputHint);
  EXPECT_FALSE(hints->input);
  XFree(hints);
  test::waitFor([] { return false; }, 0.3, [] { QApplication::processEvents(QEventLoop::AllEvents, 10); });
  EXPECT_EQ(focus(dpy), dictatedInto);
  XCloseDisplay(dpy);
}

}  // namespace
}  // namespace zarvo
