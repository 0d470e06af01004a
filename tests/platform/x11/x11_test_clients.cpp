/*
 * Plays the other X11 programs a test needs: a window that takes keys and pastes, a clipboard
 * owner that can be slow, silent or send in pieces, clipboard readers and a keyboard driven
 * through XTEST. The receiver and the owner each run an event loop on a thread and connection of
 * their own, and an eventfd stops that loop before the connection is closed. A paste starts with a
 * conversion request; the owner writes a property on the requestor's window and sends
 * SelectionNotify, and the requestor then reads the property.
 */
#include "platform/x11/x11_test_clients.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>

#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_keysyms.h"

namespace zarvo::test {
namespace {

Display* openOrThrow() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) throw std::runtime_error("no X server: DISPLAY must name a running X server");
  return dpy;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+02BB, for example, becomes the bytes CA BB.
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// Runs the event loop of dpy on the calling thread until stopFd is signalled.
void eventLoop(Display* dpy, int stopFd, const std::function<void(XEvent&)>& onEvent) {
  for (;;) {
    // Xlib may already hold events it has read from the socket, and poll would not wake for those,
    // so the queue is emptied first. XPending also flushes requests made by onEvent before the
    // thread sleeps.
    while (XPending(dpy) > 0) {
      XEvent event;
      XNextEvent(dpy, &event);
      onEvent(event);
    }
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {stopFd, POLLIN, 0}};
    ::poll(fds, 2, -1);
    // The signal is left unread, so the descriptor stays readable until someone reads it; copy()
    // does so before it starts a new loop.
    if (fds[1].revents & POLLIN) return;
  }
}

void signal(int fd) {
  std::uint64_t one = 1;
  (void)!::write(fd, &one, sizeof one);
}

std::optional<std::string> readProperty(Display* dpy, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // Asks for up to 2^24 four-byte units, 64 MiB, and deletes the property once it is read whole. A
  // property that does not exist is still a Success and gives an empty string, not nullopt.
  if (XGetWindowProperty(dpy, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &items, &after,
                         &data) != Success)
    return std::nullopt;
  std::string out;
  if (data) {
    out.assign(reinterpret_cast<char*>(data), items * static_cast<unsigned long>(format / 8));
    XFree(data);
  }
  return out;
}

// One ConvertSelection round trip on a fresh connection.
std::optional<std::string> convert(const std::string& target, const Pump& pump, Atom* typeOut = nullptr) {
  Display* dpy = openOrThrow();
  Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  Atom property = XInternAtom(dpy, "ZARVO_TEST_READ", False);
  Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XConvertSelection(dpy, clipboard, XInternAtom(dpy, target.c_str(), False), property, window, CurrentTime);
  XFlush(dpy);
  std::optional<std::string> result;
  // The wait ends at the first SelectionNotify. A refusal carries no property, so the caller gets
  // nullopt both for that and for five seconds without an answer. The pump runs on each round,
  // which lets an owner served by the calling thread reply.
  waitFor(
      [&] {
        while (XPending(dpy) > 0) {
          XEvent event;
          XNextEvent(dpy, &event);
          if (event.type != SelectionNotify) continue;
          if (event.xselection.property != None) {
            if (typeOut) {
              Atom type = None;
              int format = 0;
              unsigned long items = 0, after = 0;
              unsigned char* data = nullptr;
              // Zero length without deletion fetches only the type. It has to come before
              // readProperty, which removes the property.
              XGetWindowProperty(dpy, window, property, 0, 0, False, AnyPropertyType, &type, &format, &items, &after,
                                 &data);
              if (data) XFree(data);
              *typeOut = type;
            }
            result = readProperty(dpy, window, property);
          }
          return true;
        }
        return false;
      },
      5.0, pump);
  XDestroyWindow(dpy, window);
  XCloseDisplay(dpy);
  return result;
}

}  // namespace

// The condition is tried before the deadline is looked at, so it is tested at least once even with
// zero seconds. A slow pump or condition can make the wait run over.
bool waitFor(const std::function<bool()>& done, double seconds, const Pump& pump) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (pump) pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// ---- TestReceiver

TestReceiver::TestReceiver(int pasteDelayMs)
    : pasteDelayMs_(pasteDelayMs), dpy_(openOrThrow()), stopFd_(eventfd(0, EFD_CLOEXEC)) {
  Window root = DefaultRootWindow(dpy_);
  window_ = XCreateSimpleWindow(dpy_, root, 10, 10, 200, 100, 0, 0, 0xffffff);
  XSelectInput(dpy_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
  XMapRaised(dpy_, window_);
  // Focus can only go to a viewable window; setting it before the window is mapped would be a
  // BadMatch error.
  for (;;) {
    XEvent event;
    XNextEvent(dpy_, &event);
    if (event.type == MapNotify && event.xmap.window == window_) break;
  }
  XSetInputFocus(dpy_, window_, RevertToParent, CurrentTime);
  // Load Xlib's keymap and locale state now, as an application that has seen keys before has:
  // a first look-up racing a keymap change can miss that change in Xlib.
  XKeyEvent probe{};
  probe.type = KeyPress;
  probe.display = dpy_;
  probe.window = window_;
  probe.keycode = XKeysymToKeycode(dpy_, XK_a);
  char buffer[8];
  KeySym sym = NoSymbol;
  XLookupString(&probe, buffer, sizeof buffer, &sym, nullptr);
  // Once this returns the server has handled the focus request, so keys sent afterwards through
  // another connection find this window focused.
  XSync(dpy_, False);
  thread_ = std::thread([this] { run(); });
}

TestReceiver::~TestReceiver() {
  signal(stopFd_);
  thread_.join();
  XDestroyWindow(dpy_, window_);
  XCloseDisplay(dpy_);
  ::close(stopFd_);
}

std::string TestReceiver::text() const {
  std::lock_guard lock(mu_);
  return text_;
}

std::vector<unsigned> TestReceiver::pasteStates() const {
  std::lock_guard lock(mu_);
  return pasteStates_;
}

std::vector<std::string> TestReceiver::shortcuts() const {
  std::lock_guard lock(mu_);
  return shortcuts_;
}

void TestReceiver::run() {
  eventLoop(dpy_, stopFd_, [this](XEvent& event) { onEvent(&event); });
}

void TestReceiver::onEvent(void* raw) {
  XEvent& event = *static_cast<XEvent*>(raw);
  if (event.type == MappingNotify) {
    // Refreshes Xlib's cached keymap; otherwise a key remapped by another client would still be
    // read under its old symbol.
    XRefreshKeyboardMapping(&event.xmapping);
    return;
  }
  if (event.type == SelectionNotify) {
    // No property means the conversion was refused, so nothing is pasted.
    if (event.xselection.property == None) return;
    auto pasted = readProperty(dpy_, window_, event.xselection.property);
    std::lock_guard lock(mu_);
    if (pasted) text_ += *pasted;
    return;
  }
  if (event.type != KeyPress) return;
  char buffer[32];
  KeySym sym = NoSymbol;
  XLookupString(&event.xkey, buffer, sizeof buffer, &sym, nullptr);
  // A modifier's own press is neither text nor a shortcut. Without this, Shift pressed while
  // Control is down would be recorded as a shortcut.
  if (IsModifierKey(sym) || sym == XK_Caps_Lock || sym == XK_Num_Lock) return;
  unsigned state = event.xkey.state;
  if ((state & ControlMask) && (sym == XK_v || sym == XK_V)) {
    {
      std::lock_guard lock(mu_);
      // The whole state is kept, so a test can see modifiers other than Control: with CapsLock on,
      // 4 becomes 6. The lock ends with this block, leaving pasteStates() free to answer during
      // the delay below.
      pasteStates_.push_back(state);
    }
    // The clipboard is asked for only after the delay, so what gets pasted is its content at that
    // later moment. Keys that arrive meanwhile wait, since this is the event thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(pasteDelayMs_));
    XConvertSelection(dpy_, XInternAtom(dpy_, "CLIPBOARD", False), XInternAtom(dpy_, "UTF8_STRING", False),
                      XInternAtom(dpy_, "ZARVO_TEST_PASTE", False), window_, event.xkey.time);
    return;
  }
  std::lock_guard lock(mu_);
  if (state & (ControlMask | Mod1Mask)) {
    // The state and the keysym in decimal: Control with c gives "4:99".
    shortcuts_.push_back(std::to_string(state) + ":" + std::to_string(sym));
    return;
  }
  if (sym == XK_Return) text_ += '\n';
  else if (sym == XK_Tab) text_ += '\t';
  else if (auto cp = keysymUnicode(sym)) {
    // Xlib leaves the keysym as the key has it; CapsLock upper-cases it, as toolkits do.
    if (state & LockMask) {
      KeySym lower = NoSymbol, upper = NoSymbol;
      XConvertCase(sym, &lower, &upper);
      // With Shift held too, the symbol is already upper case and stays so. If the upper form has
      // no character, the original one is kept.
      if (auto up = keysymUnicode(upper)) cp = up;
    }
    appendUtf8(text_, *cp);
  }
}

// ---- TestClipboardOwner

TestClipboardOwner::TestClipboardOwner(Targets targets, Hostility hostility)
    : dpy_(openOrThrow()), stopFd_(eventfd(0, EFD_CLOEXEC)), hostility_(hostility), targets_(std::move(targets)) {
  window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
  // Taken before the thread starts, so the clipboard is owned when the constructor returns and
  // only one thread uses the connection.
  own();
  thread_ = std::thread([this] { run(); });
}

TestClipboardOwner::~TestClipboardOwner() {
  signal(stopFd_);
  thread_.join();
  XDestroyWindow(dpy_, window_);
  XCloseDisplay(dpy_);
  ::close(stopFd_);
}

void TestClipboardOwner::own() {
  XSetSelectionOwner(dpy_, XInternAtom(dpy_, "CLIPBOARD", False), window_, CurrentTime);
  // Waits until the server has handled the request, so other connections see the new owner from
  // here on.
  XSync(dpy_, False);
}

void TestClipboardOwner::copy(Targets targets) {
  {
    // The event thread may still be answering with the old targets, hence the lock. The new ones
    // are in place before ownership is renewed.
    std::lock_guard lock(mu_);
    targets_ = std::move(targets);
  }
  // Xlib calls for this connection stay on one thread at a time: the event thread is stopped
  // and restarted around the new ownership.
  signal(stopFd_);
  thread_.join();
  // Resets the eventfd to zero. Left set, it would end the new thread's loop after its first pass.
  std::uint64_t count = 0;
  (void)!::read(stopFd_, &count, sizeof count);
  own();
  thread_ = std::thread([this] { run(); });
}

bool TestClipboardOwner::owns() const {
  // A connection of its own, because dpy_ is in use on the event thread. Window ids are the same
  // across the server, so the comparison holds.
  Display* dpy = openOrThrow();
  bool owns = XGetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD", False)) == window_;
  XCloseDisplay(dpy);
  return owns;
}

void TestClipboardOwner::run() {
  eventLoop(dpy_, stopFd_, [this](XEvent& event) {
    // A reader deletes the property to ask for the next piece. The state has to be checked because
    // each piece written here raises a PropertyNotify too, with PropertyNewValue.
    if (event.type == PropertyNotify && event.xproperty.window == incrWindow_ &&
        event.xproperty.atom == incrProperty_ && event.xproperty.state == PropertyDelete) {
      sendNextPiece();
      return;
    }
    if (event.type == SelectionRequest && !silent_) answer(&event.xselectionrequest);
  });
}

void TestClipboardOwner::answer(void* request) {
  const XSelectionRequestEvent& req = *static_cast<XSelectionRequestEvent*>(request);
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.requestor = req.requestor;
  reply.selection = req.selection;
  reply.target = req.target;
  reply.time = req.time;
  // None tells the requestor it was refused. It stays so unless a branch below writes the
  // property, as for a target that is not among targets_.
  reply.property = None;
  // Older clients may pass no property; the ICCCM then has the owner use the target's name for it.
  Atom property = req.property != None ? req.property : req.target;
  std::string name;
  if (char* n = XGetAtomName(dpy_, req.target)) {
    name = n;
    XFree(n);
  }
  if (name == "TARGETS") std::this_thread::sleep_for(std::chrono::milliseconds(hostility_.targetsDelayMs));
  // The reader may have given up and gone meanwhile.
  X11ErrorTrap trap(dpy_);
  std::lock_guard lock(mu_);
  if (name == "TARGETS") {
    std::vector<Atom> atoms{XInternAtom(dpy_, "TARGETS", False)};
    for (const auto& [target, data] : targets_) atoms.push_back(XInternAtom(dpy_, target.c_str(), False));
    // Far above the ids a test server ever hands out.
    for (std::size_t i = 0; i < hostility_.unknownAtoms; ++i) atoms.push_back(0x1F000000 + i);
    // Xlib takes 32-bit items as an array of longs, which is what Atom is.
    XChangeProperty(dpy_, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    reply.property = property;
  } else if (hostility_.dataSilent) {
    // The list of targets is still answered in this mode; a request for data gets no reply at all,
    // not even a refusal.
    return;
  } else if (hostility_.incrChunk > 0) {
    // Selected before the announcement is written, because the reader's deletion of it is the cue
    // for the first piece and could otherwise be missed.
    XSelectInput(dpy_, req.requestor, PropertyChangeMask);
    long announced = hostility_.incrAnnounced;
    XChangeProperty(dpy_, req.requestor, property, XInternAtom(dpy_, "INCR", False), 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&announced), 1);
    // One transfer is remembered at a time: a new request replaces the one under way.
    incrWindow_ = req.requestor;
    incrProperty_ = property;
    incrType_ = req.target;
    incrSent_ = 0;
    reply.property = property;
  } else {
    for (const auto& [target, data] : targets_)
      if (target == name) {
        XChangeProperty(dpy_, req.requestor, property, req.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        reply.property = property;
      }
  }
  // With an empty event mask the event goes to the client that created the window. It is sent
  // after the property is written, since the reader fetches the property as soon as it hears.
  XSendEvent(dpy_, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
  trap.finish();
}

void TestClipboardOwner::sendNextPiece() {
  std::this_thread::sleep_for(std::chrono::milliseconds(hostility_.incrDelayMs));
  // With a total of 10 and a chunk of 4 the pieces are 4, 4, 2 and 0 bytes; the empty one marks
  // the end of an INCR transfer. incrSent_ never passes the total, so the subtraction cannot wrap.
  const std::size_t size = std::min(hostility_.incrChunk, hostility_.incrTotal - incrSent_);
  const std::string piece(size, 'x');
  X11ErrorTrap trap(dpy_);
  XChangeProperty(dpy_, incrWindow_, incrProperty_, incrType_, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(piece.data()), static_cast<int>(piece.size()));
  incrSent_ += size;
  // Ends the transfer after the empty piece or when the write failed, for instance because the
  // reader's window is gone. No later event matches window 0.
  if (size == 0 || trap.finish() != 0) incrWindow_ = 0;
}

// ---- clipboard reading

std::optional<std::string> readClipboard(const std::string& target, const Pump& pump) {
  return convert(target, pump);
}

std::vector<std::string> clipboardTargets(const Pump& pump) {
  std::vector<std::string> names;
  auto raw = convert("TARGETS", pump);
  // A refusal or a time-out looks the same to the caller as an owner that lists nothing.
  if (!raw) return names;
  Display* dpy = openOrThrow();
  // Atoms arrive as 32-bit items, which Xlib hands out as longs.
  const auto* atoms = reinterpret_cast<const long*>(raw->data());
  for (std::size_t i = 0; i < raw->size() / sizeof(long); ++i)
    if (char* n = XGetAtomName(dpy, static_cast<Atom>(atoms[i]))) {
      names.emplace_back(n);
      XFree(n);
    }
  XCloseDisplay(dpy);
  return names;
}

bool clipboardHasOwner() {
  Display* dpy = openOrThrow();
  bool has = XGetSelectionOwner(dpy, XInternAtom(dpy, "CLIPBOARD", False)) != None;
  XCloseDisplay(dpy);
  return has;
}

// ---- TestKeyboard

TestKeyboard::TestKeyboard() : dpy_(openOrThrow()) {}
TestKeyboard::~TestKeyboard() { XCloseDisplay(dpy_); }

// Gives 0, which is no key, when the keymap lacks the keysym. Only the key is found, not the
// level: A and a give the same code, and Shift is up to the caller.
unsigned TestKeyboard::keycode(unsigned long keysym) const { return XKeysymToKeycode(dpy_, keysym); }

// The server treats this as a real key going down, so it stays held for every client until
// release().
void TestKeyboard::press(unsigned long keysym) {
  XTestFakeKeyEvent(dpy_, keycode(keysym), True, CurrentTime);
  XSync(dpy_, False);
}

void TestKeyboard::release(unsigned long keysym) {
  XTestFakeKeyEvent(dpy_, keycode(keysym), False, CurrentTime);
  XSync(dpy_, False);
}

// Keys come up in reverse order: Control and v go down as Control, v and up as v, Control, so the
// modifier covers the whole stroke.
void TestKeyboard::tap(const std::vector<unsigned long>& keysyms) {
  for (auto sym : keysyms) press(sym);
  for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it) release(*it);
}

bool TestKeyboard::locked(unsigned mask) const {
  XkbStateRec state{};
  XkbGetState(dpy_, XkbUseCoreKbd, &state);
  // Locked modifiers only: CapsLock switched on counts, a Shift merely held down does not.
  return (state.locked_mods & mask) != 0;
}

// NumLock has no fixed modifier bit, so the keymap is asked; the result is 0 if no modifier
// carries it.
unsigned TestKeyboard::numLockMask() const { return XkbKeysymToModifiers(dpy_, XK_Num_Lock); }

}  // namespace zarvo::test
