// Insertion into a real window of the test X server, through the clipboard and by typing.
#include "app/inserter.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <optional>
#include <thread>

#include "app/clipboard.h"
#include "app/qt_x11_app.h"
#include "core/defaults.h"
#include "core/prefs.h"
#include "platform/native_input.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/qt/qt_taymer.h"
#include "platform/x11/x11_key_grab.h"
#include "platform/x11/x11_typist.h"
#include "support/temp_home.h"
#include "platform/x11/x11_test_clients.h"

// After gtest and Qt: Xlib defines None, Bool and Status as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace zarvo {
namespace {

using namespace std::chrono_literals;
using test::TestClipboardOwner;
using test::TestKeyboard;
using test::TestReceiver;

const std::string kMatn = "oʻzbek gʻoya";
const TestClipboardOwner::Targets kForeign{
    {"text/html", "<i>eski</i>"}, {"UTF8_STRING", "eski"}, {"application/x-zarvo-test", "maxfiy"}};

class InserterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureQtX11App();
    installQtMainQueue();
  }
  // Inserts over the main loop's timers, recording how each insertion ended.
  bool kirit(const std::string& text) {
    return inserter->insert(text, [this](Inserter::Oqibat o) { oqibatlar.push_back(o); });
  }
  bool waitFor(const std::function<bool()>& done, double seconds = 5) {
    return test::waitFor(done, seconds, test::pumpQt);
  }
  // The foreign owner's formats are offered again (by us, after the restore).
  bool restored(const TestClipboardOwner::Targets& foreign = kForeign) {
    for (const auto& [target, data] : foreign)
      if (test::readClipboard(target, test::pumpQt) != data) return false;
    return true;
  }
  void runQtFor(std::chrono::milliseconds time) {
    test::waitFor([] { return false; }, std::chrono::duration<double>(time).count(), test::pumpQt);
  }
  // Qt takes the clipboard with the time of the last X event its loop has handled, so it must
  // have seen a copy before it can write over it (the app's loop runs while the user dictates).
  // X events arrive in order: once Qt has seen a later change of PRIMARY, it has seen the copy.
  void letQtSeeTheCopy() {
    int seen = 0;
    auto counter = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [&](QClipboard::Mode mode) {
      if (mode == QClipboard::Selection) ++seen;
    });
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(dpy, XA_PRIMARY, window, CurrentTime);
    XSync(dpy, False);
    EXPECT_TRUE(waitFor([&] { return seen == 1; }));
    // And its release too, so that it is not taken for the next copy's.
    XCloseDisplay(dpy);
    EXPECT_TRUE(waitFor([&] { return seen == 2; }));
    QObject::disconnect(counter);
  }

  // From now on the insertions go into a Wayland session, with this native way or none, and the
  // compositor's word on the keyboard's place where given.
  void waylandda(NativeInput* native = nullptr, std::function<bool()> compositorSaysX = {}) {
    inserter = std::make_unique<Inserter>(
        qtRejalashtiruvchi(), &X11Typist::open, *x11, sozlamalar,
        Inserter::Sessiya{.wayland = true, .native = native, .keyboardOnXWindow = std::move(compositorSaysX)});
  }

  std::vector<Inserter::Oqibat> oqibatlar;
  test::TempDir dir;
  Defaults sozlamalar{dir.path() / "defaults.json"};
  // After what its end callbacks touch: going, it ends the pastes still waiting.
  const std::unique_ptr<X11Display> x11 = X11Display::open();
  std::unique_ptr<Inserter> inserter =
      std::make_unique<Inserter>(qtRejalashtiruvchi(), &X11Typist::open, *x11, sozlamalar);
};

TEST_F(InserterTest, EmptyTextInsertsNothing) {
  TestClipboardOwner owner(kForeign);
  TestReceiver receiver;
  EXPECT_FALSE(kirit(""));
  runQtFor(300ms);
  EXPECT_TRUE(owner.owns());
  EXPECT_TRUE(receiver.pasteStates().empty());
}

TEST_F(InserterTest, FastModePastesThenRestoresTheForeignClipboard) {
  TestClipboardOwner owner(kForeign);
  letQtSeeTheCopy();
  TestReceiver receiver;
  ASSERT_TRUE(kirit(kMatn));
  EXPECT_TRUE(waitFor([&] { return receiver.text() == kMatn; })) << receiver.text();
  EXPECT_TRUE(waitFor([&] { return restored(); }, 8));
}

TEST_F(InserterTest, ASlowTargetStillGetsTheDictationNotTheOldClipboard) {
  TestClipboardOwner owner(kForeign);
  letQtSeeTheCopy();
  TestReceiver receiver(/*pasteDelayMs=*/2000);
  ASSERT_TRUE(kirit(kMatn));
  EXPECT_TRUE(waitFor([&] { return receiver.text() == kMatn; }, 8)) << receiver.text();
  EXPECT_TRUE(waitFor([&] { return restored(); }, 8));
}

TEST_F(InserterTest, ASecondPasteBeforeTheRestoreStillRestoresTheForeignClipboard) {
  TestClipboardOwner owner(kForeign);
  letQtSeeTheCopy();
  TestReceiver receiver;
  ASSERT_TRUE(kirit(kMatn));
  ASSERT_TRUE(waitFor([&] { return receiver.text() == kMatn; })) << receiver.text();
  ASSERT_TRUE(kirit("salom"));
  EXPECT_TRUE(waitFor([&] { return receiver.text() == kMatn + "salom"; })) << receiver.text();
  EXPECT_TRUE(waitFor([&] { return restored(); }, 8));
}

TEST_F(InserterTest, EachOfSuccessiveDictationsGivesBackTheUsersLatestCopy) {
  TestClipboardOwner owner(kForeign);
  TestReceiver receiver;
  std::string expected;
  for (std::string word : {"bir", "ikki", "uch"}) {
    SCOPED_TRACE(word);
    const TestClipboardOwner::Targets copied{{"UTF8_STRING", "nusxa " + word}, {"text/html", "<b>" + word + "</b>"}};
    owner.copy(copied);
    letQtSeeTheCopy();
    ASSERT_TRUE(kirit(word));
    expected += word;
    ASSERT_TRUE(waitFor([&] { return receiver.text() == expected; })) << receiver.text();
    ASSERT_TRUE(waitFor([&] { return restored(copied); }, 8));
  }
}

// An owner that does not give its content in time cannot be snapshot, so its clipboard is not
// borrowed at all: the text is typed and the user's copy stays where it is.
TEST_F(InserterTest, AnOwnerThatDoesNotAnswerKeepsItsClipboardAndTheTextIsTyped) {
  TestClipboardOwner owner(kForeign, {.dataSilent = true});
  letQtSeeTheCopy();
  TestReceiver receiver;
  ASSERT_TRUE(kirit(kMatn));
  EXPECT_TRUE(waitFor([&] { return receiver.text() == kMatn; }, 8)) << receiver.text();
  EXPECT_TRUE(receiver.pasteStates().empty());
  runQtFor(Inserter::kTiklashKechikishi + 500ms);
  EXPECT_TRUE(owner.owns());
}

TEST_F(InserterTest, ACopyWithinTheSecondIsNotOverwritten) {
  TestClipboardOwner owner(kForeign);
  letQtSeeTheCopy();
  TestReceiver receiver;
  ASSERT_TRUE(kirit(kMatn));
  ASSERT_TRUE(waitFor([&] { return receiver.text() == kMatn; }));
  owner.copy(TestClipboardOwner::Targets{{"UTF8_STRING", "yangi"}});
  runQtFor(Inserter::kTiklashKechikishi + 1000ms);
  EXPECT_TRUE(owner.owns());
  EXPECT_EQ(test::readClipboard("UTF8_STRING", test::pumpQt), "yangi");
}

TEST_F(InserterTest, AHeldAltDoesNotTurnThePasteIntoCtrlAltV) {
  TestReceiver receiver;
  TestKeyboard keyboard;
  keyboard.press(XK_Alt_L);
  std::thread user([] {
    std::this_thread::sleep_for(300ms);
    TestKeyboard own;
    own.release(XK_Alt_L);
  });
  bool started = kirit(kMatn);
  user.join();
  ASSERT_TRUE(started);
  ASSERT_TRUE(waitFor([&] { return receiver.text() == kMatn; })) << receiver.text();
  ASSERT_EQ(receiver.pasteStates().size(), 1u);
  EXPECT_EQ(receiver.pasteStates()[0] & (ControlMask | Mod1Mask), static_cast<unsigned>(ControlMask));
  EXPECT_TRUE(receiver.shortcuts().empty());
}

// Ctrl+Alt+D pressed, Ctrl and Alt released, D still down: the hot key's grab stays active and
// would swallow a Ctrl+V sent now. The insertion waits, without blocking the main loop, until D
// is up too.
TEST_F(InserterTest, TheHotKeysLetterReleasedLastDoesNotSwallowThePaste) {
  TestClipboardOwner owner(kForeign);
  letQtSeeTheCopy();
  TestReceiver receiver;
  TestKeyboard keyboard;
  auto grab = X11KeyGrab::open([] {});
  ASSERT_TRUE(grab);
  ASSERT_EQ(grab->grab(keyboard.keycode(XK_d), ControlMask | Mod1Mask), 0);
  keyboard.press(XK_Control_L);
  keyboard.press(XK_Alt_L);
  keyboard.press(XK_d);
  keyboard.release(XK_Alt_L);
  keyboard.release(XK_Control_L);
  ASSERT_TRUE(kirit(kMatn));
  bool loopRan = false;
  QTimer::singleShot(100, [&] { loopRan = true; });
  runQtFor(300ms);
  EXPECT_TRUE(loopRan);
  EXPECT_TRUE(receiver.text().empty());
  keyboard.release(XK_d);
  EXPECT_TRUE(waitFor([&] { return receiver.text() == kMatn; })) << receiver.text();
  EXPECT_TRUE(waitFor([&] { return restored() && oqibatlar.size() == 1; }, 8));
  EXPECT_EQ(oqibatlar, std::vector<Inserter::Oqibat>{Inserter::Oqibat::kiritildi});
}

// A paste no window takes (the focus on the desktop) is reported, and the user's copy comes back.
TEST_F(InserterTest, APasteNoWindowTookIsReported) {
  TestClipboardOwner owner(kForeign);
  letQtSeeTheCopy();
  ASSERT_TRUE(kirit(kMatn));
  EXPECT_TRUE(waitFor([&] { return !oqibatlar.empty(); }, 10));
  EXPECT_EQ(oqibatlar, std::vector<Inserter::Oqibat>{Inserter::Oqibat::olinmadi});
  EXPECT_TRUE(restored());
  EXPECT_FALSE(inserter->tiklashKutilyapti());
}

// Quitting while a restore is due gives the user's copy back at once, and the insertion ends.
TEST_F(InserterTest, APendingRestoreIsDoneBeforeTheProcessEnds) {
  TestClipboardOwner owner(kForeign);
  letQtSeeTheCopy();
  ASSERT_TRUE(kirit(kMatn));
  ASSERT_TRUE(waitFor([this] { return inserter->tiklashKutilyapti(); }));
  EXPECT_FALSE(restored());
  inserter.reset();
  EXPECT_TRUE(restored());
  EXPECT_EQ(oqibatlar.size(), 1u);
}

TEST_F(InserterTest, SlowModeTypesTheTextWithoutTouchingTheClipboard) {
  Prefs::setInsertMode(sozlamalar, InsertMode::slow);
  TestClipboardOwner owner(kForeign);
  TestReceiver receiver;
  ASSERT_TRUE(kirit(kMatn + "\n2-qator"));
  EXPECT_TRUE(waitFor([&] { return receiver.text() == kMatn + "\n2-qator"; })) << receiver.text();
  EXPECT_TRUE(owner.owns());
  EXPECT_TRUE(receiver.pasteStates().empty());
}

// A typing run that stops early is not passed for a success: with no spare key code left for a
// character outside the layout, the text is reported as not sent.
TEST_F(InserterTest, TypingThatStopsEarlyIsReportedAsNotSent) {
  Prefs::setInsertMode(sozlamalar, InsertMode::slow);
  TestReceiver receiver;
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  int min = 0, max = 0;
  XDisplayKeycodes(dpy, &min, &max);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(dpy, min, max - min + 1, &perCode);
  std::vector<int> spare;
  for (int code = min; code <= max; ++code) {
    bool empty = true;
    for (int i = 0; i < perCode; ++i) empty = empty && map[(code - min) * perCode + i] == NoSymbol;
    if (empty) spare.push_back(code);
  }
  XFree(map);
  KeySym filler = XK_F35;
  for (int code : spare) XChangeKeyboardMapping(dpy, code, 1, &filler, 1);
  XSync(dpy, False);
  const bool started = kirit("ab\u02BBc");
  if (started) waitFor([&] { return !oqibatlar.empty(); }, 10);
  // The keyboard map back before anything can stop the test.
  KeySym none = NoSymbol;
  for (int code : spare) XChangeKeyboardMapping(dpy, code, 1, &none, 1);
  XCloseDisplay(dpy);
  ASSERT_TRUE(started);
  EXPECT_EQ(oqibatlar, std::vector<Inserter::Oqibat>{Inserter::Oqibat::yuborilmadi});
  EXPECT_TRUE(waitFor([&] { return receiver.text() == "ab"; })) << receiver.text();
}

// A way into native windows that records what it was given and answers as told.
struct SahtaNative final : NativeInput {
  std::string name() const override { return "sahta"; }
  void insert(const std::string& text, Done done) override {
    matnlar.push_back(text);
    done(javob, javob == Outcome::delivered ? "" : "ruxsat berilmadi");
  }
  Outcome javob = Outcome::delivered;
  std::vector<std::string> matnlar;
};

// In a Wayland session XTest's keys are taken whoever has the keyboard. While no X window has it
// (the X focus on nothing or the root, as on sway; an X focus the window manager does not call
// active, as mutter's own unseen window; or an X window the compositor itself says is not in
// front, as sway's IPC can), neither mode sends a key nor touches the clipboard, and the text is
// not counted as inserted; a native way, where given, gets it instead.
TEST_F(InserterTest, InAWaylandSessionKeysGoTheXWayOnlyWhileAnXWindowHasTheKeyboard) {
  TestClipboardOwner owner(kForeign);
  letQtSeeTheCopy();
  TestReceiver receiver;
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  Window receiverWindow = None;
  int revert = 0;
  XGetInputFocus(dpy, &receiverWindow, &revert);
  const Window root = DefaultRootWindow(dpy);
  const Atom active = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
  struct Focus {
    const char* name;
    Window focus;
    std::optional<Window> active;  // _NET_ACTIVE_WINDOW, none: no window manager keeps it
    std::function<bool()> compositorSaysX = {};
  };
  const Focus nativeFocus[] = {
      {"none", None, std::nullopt},
      {"pointer root", PointerRoot, std::nullopt},
      {"root", root, Window(None)},
      {"an X window the window manager does not call active", receiverWindow, Window(None)},
      {"an X window the compositor says is not in front", receiverWindow, receiverWindow, [] { return false; }}};
  const auto setFocus = [&](const Focus& f) {
    XSetInputFocus(dpy, f.focus, RevertToNone, CurrentTime);
    if (f.active) XChangeProperty(dpy, root, active, XA_WINDOW, 32, PropModeReplace,
                                  reinterpret_cast<const unsigned char*>(&*f.active), 1);
    else XDeleteProperty(dpy, root, active);
    XSync(dpy, False);
  };
  SahtaNative native;
  for (InsertMode mode : {InsertMode::fast, InsertMode::slow}) {
    Prefs::setInsertMode(sozlamalar, mode);
    for (const Focus& f : nativeFocus) {
      SCOPED_TRACE(std::string(f.name) + (mode == InsertMode::slow ? ", typed" : ", pasted"));
      setFocus(f);
      waylandda(nullptr, f.compositorSaysX);
      oqibatlar.clear();
      ASSERT_TRUE(kirit(kMatn));
      ASSERT_TRUE(waitFor([&] { return !oqibatlar.empty(); }));
      EXPECT_EQ(oqibatlar, std::vector<Inserter::Oqibat>{Inserter::Oqibat::yetmadi});
      EXPECT_TRUE(owner.owns());

      for (auto javob : {NativeInput::Outcome::delivered, NativeInput::Outcome::refused}) {
        native.javob = javob;
        waylandda(&native, f.compositorSaysX);
        oqibatlar.clear();
        ASSERT_TRUE(kirit(kMatn));
        ASSERT_TRUE(waitFor([&] { return !oqibatlar.empty(); }));
        EXPECT_EQ(oqibatlar, std::vector<Inserter::Oqibat>{javob == NativeInput::Outcome::delivered
                                                               ? Inserter::Oqibat::kiritildi
                                                               : Inserter::Oqibat::yetmadi});
        EXPECT_EQ(native.matnlar.back(), kMatn);
      }
    }
  }
  // A key sent by mistake would have reached the receiver by now.
  runQtFor(300ms);
  EXPECT_EQ(receiver.text(), "");
  EXPECT_TRUE(receiver.pasteStates().empty());

  // An X window with the keyboard, as the window manager and the compositor say too: the X way, as
  // in an X session.
  setFocus({"the receiver", receiverWindow, receiverWindow});
  native.matnlar.clear();
  waylandda(&native, [] { return true; });
  Prefs::setInsertMode(sozlamalar, InsertMode::fast);
  oqibatlar.clear();
  ASSERT_TRUE(kirit(kMatn));
  EXPECT_TRUE(waitFor([&] { return receiver.text() == kMatn; })) << receiver.text();
  EXPECT_TRUE(native.matnlar.empty());
  XDeleteProperty(dpy, root, active);
  XCloseDisplay(dpy);
}

// A native way that only presses the paste key (the desktop portal's): the text goes on the
// clipboard first, the key waits until the compositor has asked for the new clipboard's formats
// (pressed before, it pastes the old clipboard), and the person's clipboard comes back after the
// paste, or at once when the way did not press.
TEST_F(InserterTest, ANativeWayThatPastesGetsTheTextOnTheClipboardAndTheClipboardBack) {
  struct SahtaPaste final : NativeInput {
    std::string name() const override { return "sahta paste"; }
    bool pastesFromClipboard() const override { return true; }
    void insert(const std::string&, Done done) override {
      ++bosildi;
      done(javob, javob == Outcome::delivered ? "" : "ruxsat berilmadi");
    }
    Outcome javob = Outcome::delivered;
    int bosildi = 0;
  } native;
  TestClipboardOwner owner(kForeign);
  letQtSeeTheCopy();
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  XSetInputFocus(dpy, None, RevertToNone, CurrentTime);
  XSync(dpy, False);
  waylandda(&native);

  ASSERT_TRUE(kirit(kMatn));
  runQtFor(100ms);
  EXPECT_EQ(native.bosildi, 0) << "the key went before the compositor had the clipboard";
  EXPECT_FALSE(test::clipboardTargets(test::pumpQt).empty());
  ASSERT_TRUE(waitFor([&] { return native.bosildi == 1; }));
  EXPECT_EQ(test::readClipboard("UTF8_STRING", test::pumpQt), kMatn);
  ASSERT_TRUE(waitFor([&] { return !oqibatlar.empty(); }, 8));
  EXPECT_EQ(oqibatlar, std::vector<Inserter::Oqibat>{Inserter::Oqibat::kiritildi});
  EXPECT_TRUE(restored());

  // Refused, and no compositor asking: the key is tried at the latest after kKoprikKutish, and
  // the clipboard is back as soon as it was not pressed.
  native.javob = NativeInput::Outcome::refused;
  oqibatlar.clear();
  ASSERT_TRUE(kirit(kMatn));
  ASSERT_TRUE(waitFor([&] { return !oqibatlar.empty(); }));
  EXPECT_EQ(oqibatlar, std::vector<Inserter::Oqibat>{Inserter::Oqibat::yetmadi});
  EXPECT_EQ(native.bosildi, 2);
  EXPECT_TRUE(restored());
  XCloseDisplay(dpy);
}

}  // namespace
}  // namespace zarvo
