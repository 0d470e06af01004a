#include "platform/x11/x11_typist.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <map>
#include <thread>
#include <utility>

#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_keysyms.h"

namespace zarvo {
namespace {

// Spare keys used in turn for characters outside the layout.
constexpr std::size_t kSpareKeys = 8;
// Time a target gets to look a remapped key up before that key changes again.
constexpr std::chrono::milliseconds kRemapSettle{150};
// Gives other clients room to take in one keymap change before the key that needs it.
constexpr std::chrono::milliseconds kAfterRemap{10};

struct Key {
  KeyCode code = 0;
  bool shift = false;
};

// The keyboard as seen at the start of one typing run: which keysyms the current group has on
// which key, and which keys are free for remapping.
class Keyboard {
 public:
  explicit Keyboard(Display* dpy) {
    XkbStateRec state{};
    XkbGetState(dpy, XkbUseCoreKbd, &state);
    capsLocked_ = state.locked_mods & LockMask;
    XkbDescPtr desc = XkbGetMap(dpy, XkbAllClientInfoMask, XkbUseCoreKbd);
    if (!desc) return;
    // Later entries never replace earlier ones: the lowest key code without Shift wins.
    for (int code = desc->min_key_code; code <= desc->max_key_code; ++code) {
      if (XkbKeyNumSyms(desc, code) == 0) {
        spare_.push_back(static_cast<KeyCode>(code));
        continue;
      }
      for (unsigned mods : {0u, static_cast<unsigned>(ShiftMask)}) {
        unsigned consumed = 0;
        KeySym sym = NoSymbol;
        if (XkbTranslateKeyCode(desc, static_cast<KeyCode>(code), XkbBuildCoreState(mods, state.group),
                                &consumed, &sym) &&
            sym != NoSymbol)
          direct_.emplace(sym, Key{static_cast<KeyCode>(code), mods != 0});
      }
    }
    XkbFreeKeyboard(desc, 0, True);
    // Take the highest free codes: they are the least likely to gain a meaning on their own.
    if (spare_.size() > kSpareKeys) spare_.erase(spare_.begin(), spare_.end() - kSpareKeys);
  }

  bool capsLocked() const { return capsLocked_; }
  const std::vector<KeyCode>& spare() const { return spare_; }
  const Key* direct(KeySym sym) const {
    auto it = direct_.find(sym);
    return it == direct_.end() ? nullptr : &it->second;
  }

 private:
  bool capsLocked_ = false;
  std::map<KeySym, Key> direct_;
  std::vector<KeyCode> spare_;
};

KeySym keysymFor(char32_t cp) {
  if (cp == U'\n') return XK_Return;
  if (cp == U'\t') return XK_Tab;
  if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return NoSymbol;
  return unicodeKeysym(cp);
}

void remap(Display* dpy, KeyCode code, KeySym sym) {
  // The same keysym in every column, so Shift or the layout group cannot change it.
  KeySym columns[4] = {sym, sym, sym, sym};
  XChangeKeyboardMapping(dpy, code, sym == NoSymbol ? 1 : 4, columns, 1);
}

// One press and release of key, with Shift around it when its level needs it.
bool press(Display* dpy, const Key& key, KeyCode shift) {
  X11ErrorTrap trap(dpy);
  if (key.shift) XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
  XTestFakeKeyEvent(dpy, key.code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, key.code, False, CurrentTime);
  if (key.shift) XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
  return trap.finish() == 0;
}

}  // namespace

std::unique_ptr<X11Typist> X11Typist::open() {
  auto display = X11Display::open();
  if (!display || !display->hasXTest()) return nullptr;
  return std::unique_ptr<X11Typist>(new X11Typist(std::move(display)));
}

X11Typist::~X11Typist() = default;

std::vector<unsigned char> X11Typist::keysDown() {
  display_->takeKeymapChanges();
  char keys[32];
  XQueryKeymap(display_->get(), keys);
  std::vector<unsigned char> down;
  for (int code = 8; code < 256; ++code)
    if (keys[code / 8] & (1 << (code % 8))) down.push_back(static_cast<unsigned char>(code));
  return down;
}

int X11Typist::heldKeys() { return static_cast<int>(keysDown().size()); }

int X11Typist::releaseHeldKeys() {
  const std::vector<unsigned char> down = keysDown();
  Display* dpy = display_->get();
  X11ErrorTrap trap(dpy);
  for (unsigned char code : down) XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  trap.finish();
  return static_cast<int>(down.size());
}

X11Typist::Paste X11Typist::pressCtrlV() {
  display_->takeKeymapChanges();
  Display* dpy = display_->get();
  KeyCode control = XKeysymToKeycode(dpy, XK_Control_L);
  KeyCode v = XKeysymToKeycode(dpy, XK_v);
  Paste result;
  if (control == 0 || v == 0) return result;
  X11ErrorTrap trap(dpy);
  XTestFakeKeyEvent(dpy, control, True, CurrentTime);
  XTestFakeKeyEvent(dpy, v, True, CurrentTime);
  result.down = trap.finish() == 0;
  XTestFakeKeyEvent(dpy, v, False, CurrentTime);
  XTestFakeKeyEvent(dpy, control, False, CurrentTime);
  result.up = trap.finish() == 0;
  return result;
}

bool X11Typist::type(const std::u32string& text, std::chrono::microseconds pause) {
  display_->takeKeymapChanges();
  Display* dpy = display_->get();
  Keyboard keyboard(dpy);
  KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
  if (keyboard.capsLocked()) {
    XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, 0);
    XSync(dpy, False);
  }

  std::map<KeySym, KeyCode> assigned;
  std::size_t nextSpare = 0;
  std::size_t sparesUsed = 0;
  bool complete = true;
  for (char32_t cp : text) {
    KeySym sym = keysymFor(cp);
    if (sym == NoSymbol) continue;
    Key key;
    if (const Key* direct = keyboard.direct(sym)) {
      key = *direct;
    } else if (auto it = assigned.find(sym); it != assigned.end()) {
      key.code = it->second;
    } else {
      if (keyboard.spare().empty()) {
        complete = false;
        break;
      }
      if (nextSpare == keyboard.spare().size()) {
        // Every spare key is in use: let targets read the last of them before they change.
        XSync(dpy, False);
        std::this_thread::sleep_for(kRemapSettle);
        assigned.clear();
        nextSpare = 0;
      }
      key.code = keyboard.spare()[nextSpare++];
      sparesUsed = std::max(sparesUsed, nextSpare);
      {
        X11ErrorTrap trap(dpy);
        remap(dpy, key.code, sym);
        if (trap.finish() != 0) {
          complete = false;
          break;
        }
      }
      std::this_thread::sleep_for(kAfterRemap);
      assigned[sym] = key.code;
    }
    if (key.shift && shift == 0) {
      complete = false;
      break;
    }
    if (!press(dpy, key, shift)) {
      complete = false;
      break;
    }
    std::this_thread::sleep_for(pause);
  }

  if (sparesUsed > 0) {
    std::this_thread::sleep_for(kRemapSettle);
    X11ErrorTrap trap(dpy);
    for (std::size_t i = 0; i < sparesUsed; ++i) remap(dpy, keyboard.spare()[i], NoSymbol);
    trap.finish();
  }
  if (keyboard.capsLocked()) XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, LockMask);
  XSync(dpy, False);
  return complete;
}

}  // namespace zarvo
