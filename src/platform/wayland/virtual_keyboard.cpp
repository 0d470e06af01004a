/*
 * Types text into the window with keyboard focus by acting as a Wayland client on its own
 * connection. open() goes through connecting, reading the seat's keymap and creating the virtual
 * keyboard, with a round trip at each stage so that the answers are in before they are used.
 * typeText() then plans steps from that keymap and the text, uploads each step's keymap, sends its
 * strokes and restores the seat's keymap. Requests leave through flush() and events come in
 * through waitFor(); both look at the time limit and the stop flag when the socket stays idle.
 */
#include "platform/wayland/virtual_keyboard.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>

#include "core/unique_fd.h"
#include "platform/wayland/seat_keymap.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace zarvo {
namespace {

using Failure = VirtualKeyboard::Failure;
using Clock = std::chrono::steady_clock;

constexpr const char* kNoCompositor = "Wayland kompozitoriga ulanib boʻlmadi";
constexpr const char* kNoProtocol = "Wayland kompozitori virtual klaviaturani taklif qilmaydi";
constexpr const char* kLost = "Wayland kompozitori bilan aloqa uzildi";
constexpr const char* kRejected = "Wayland kompozitori virtual klaviaturani rad etdi";
constexpr const char* kNoAnswer = "Wayland kompozitori javob bermadi";
constexpr const char* kStopped = "Virtual klaviatura toʻxtatildi";

// How often a wait looks at `stop`.
constexpr std::chrono::milliseconds kStopCheck{50};
// Strokes sent between two waits for the compositor: it has handled them before more go out, so
// neither its buffers nor the focused client's fill up with a long text.
constexpr std::size_t kStrokesPerSync = 64;

Error<Failure> failure(Failure kind, const char* text) { return {kind, text}; }

}  // namespace

// Owns every Wayland object of one connection. The pointers stay null until their stage is
// reached, so a half-finished connection can be destroyed. Listeners get `this` as their data, so
// the object must not move once connect() has run.
struct VirtualKeyboard::Connection {
  // Applies to each wait separately, not to the whole connection or text.
  std::chrono::milliseconds limit;
  // Borrowed: the flag must outlive the connection. Null means that waits end only by an answer,
  // an error or the limit.
  const std::atomic<bool>* stop = nullptr;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  std::uint32_t seatVersion = 0;
  std::uint32_t capabilities = 0;
  zwp_virtual_keyboard_manager_v1* manager = nullptr;
  wl_keyboard* keyboard = nullptr;
  zwp_virtual_keyboard_v1* virtualKeyboard = nullptr;
  // Set by the first keymap event even when its content is unusable, so later events cannot
  // replace `keymap`.
  bool keymapRead = false;
  std::string keymap;

  Connection(std::chrono::milliseconds l, const std::atomic<bool>* s) : limit(l), stop(s) {}
  ~Connection() {
    if (!display) return;
    if (virtualKeyboard) zwp_virtual_keyboard_v1_destroy(virtualKeyboard);
    if (keyboard) wl_keyboard_destroy(keyboard);
    if (manager) zwp_virtual_keyboard_manager_v1_destroy(manager);
    if (seat) wl_seat_destroy(seat);
    if (registry) wl_registry_destroy(registry);
    // The destroy requests above are only buffered until this flush. It is tried once and its
    // result ignored, so a full or broken socket does not hold up the destructor.
    wl_display_flush(display);
    wl_display_disconnect(display);
  }

  // Relaxed is enough because the flag publishes no other data.
  bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }

  // The connection broke, or the compositor ended it with an error: `refused` when that error is
  // the manager's "unauthorized" (a compositor that lets only chosen clients have a keyboard).
  Error<Failure> lost() const {
    // Only EPROTO means the compositor reported a protocol error; for other errors there is no
    // interface or code to ask for.
    if (wl_display_get_error(display) != EPROTO) return failure(Failure::lost, kLost);
    const wl_interface* interface = nullptr;
    const std::uint32_t code = wl_display_get_protocol_error(display, &interface, nullptr);
    // Error codes are numbered per interface, so the same number from another interface means
    // something else and must not count as a refusal.
    if (interface == &zwp_virtual_keyboard_manager_v1_interface &&
        code == ZWP_VIRTUAL_KEYBOARD_MANAGER_V1_ERROR_UNAUTHORIZED)
      return failure(Failure::refused, kRejected);
    return failure(Failure::lost, kLost);
  }

  int pollSlice(Clock::time_point deadline) const {
    // Rounding up turns 0.4 ms left into a 1 ms sleep instead of a busy loop of zero timeouts. The
    // clamp then makes 2000 ms left a 50 ms slice, and a passed deadline 0, as poll() would take a
    // negative value as no timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), kStopCheck).count());
  }

  // Sends what libwayland holds for the compositor, waiting while the socket is full.
  Outcome flush(Clock::time_point deadline) {
    while (wl_display_flush(display) < 0) {
      if (errno != EAGAIN) return lost();
      pollfd p{wl_display_get_fd(display), POLLOUT, 0};
      const int r = ::poll(&p, 1, pollSlice(deadline));
      if (r < 0 && errno != EINTR) return lost();
      // Ready can also mean a socket error; the next flush tells which.
      if (r > 0) continue;
      // Reached only when the socket was not ready, so a flush that succeeds at once ignores a
      // stop already requested. typeText() relies on this to restore the keymap after a stop.
      if (stopped()) return failure(Failure::stopped, kStopped);
      if (Clock::now() >= deadline) return failure(Failure::noAnswer, kNoAnswer);
    }
    return {};
  }

  Outcome flush() { return flush(Clock::now() + limit); }

  // Reads and handles the compositor's events until done() holds.
  Outcome waitFor(const std::function<bool()>& done) {
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
      if (wl_display_dispatch_pending(display) < 0) return lost();
      if (done()) return {};
      // The request being waited on may still sit in the buffer; sleeping without sending it would
      // wait for an answer nobody was asked for.
      if (Outcome f = flush(deadline); !f) return f;
      // Nonzero means events are already queued, so go round and dispatch them rather than sleep
      // on the socket.
      if (wl_display_prepare_read(display) != 0) continue;
      pollfd p{wl_display_get_fd(display), POLLIN, 0};
      const int r = ::poll(&p, 1, pollSlice(deadline));
      if (r > 0) {
        // This only queues the events; their listeners run in the dispatch at the top of the loop.
        if (wl_display_read_events(display) < 0) return lost();
        continue;
      }
      // A successful prepare_read must be followed by a read or a cancel, so the path without data
      // withdraws it here.
      wl_display_cancel_read(display);
      if (r < 0 && errno != EINTR) return lost();
      if (stopped()) return failure(Failure::stopped, kStopped);
      if (Clock::now() >= deadline) return failure(Failure::noAnswer, kNoAnswer);
    }
  }

  // The compositor handles requests in order, so once the callback fires, the events answering
  // earlier requests have been dispatched too.
  Outcome roundtrip() {
    // The listener writes to this local, so the callback must be gone before the function returns,
    // also on failure.
    bool done = false;
    static const wl_callback_listener listener{[](void* data, wl_callback* cb, std::uint32_t) {
      *static_cast<bool*>(data) = true;
      wl_callback_destroy(cb);
    }};
    wl_callback* cb = wl_display_sync(display);
    wl_callback_add_listener(cb, &listener, &done);
    Outcome r = waitFor([&] { return done; });
    // A callback that never came is still ours to free; one that came freed itself.
    if (!done) wl_callback_destroy(cb);
    return r;
  }

  // Connects and binds the first seat and the virtual-keyboard manager.
  Outcome connect(const std::string& name) {
    const char* env = std::getenv("WAYLAND_DISPLAY");
    // Without this check libwayland would fall back to its default socket name when the variable
    // is unset.
    if (name.empty() && (!env || !*env)) return failure(Failure::noCompositor, kNoCompositor);
    display = wl_display_connect(name.empty() ? nullptr : name.c_str());
    if (!display) return failure(Failure::noCompositor, kNoCompositor);
    static const wl_registry_listener listener{
        [](void* data, wl_registry* r, std::uint32_t id, const char* interface, std::uint32_t version) {
          auto& c = *static_cast<Connection*>(data);
          const std::string_view iface(interface);
          if (iface == wl_seat_interface.name && !c.seat) {
            // Binding above the advertised version is a protocol error, and 5 is the highest used
            // here: an offer of 9 binds 5, an offer of 2 binds 2.
            c.seatVersion = std::min<std::uint32_t>(version, 5);
            c.seat = static_cast<wl_seat*>(wl_registry_bind(r, id, &wl_seat_interface, c.seatVersion));
          } else if (iface == zwp_virtual_keyboard_manager_v1_interface.name && !c.manager) {
            c.manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(r, id, &zwp_virtual_keyboard_manager_v1_interface, 1));
          }
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, this);
    if (Outcome r = roundtrip(); !r) return r;
    if (!seat || !manager) return failure(Failure::noProtocol, kNoProtocol);
    return {};
  }

  // The seat's keymap, or the standard one while the seat has no keyboard (a headless compositor):
  // what XWayland holds then.
  Outcome readSeatKeymap() {
    static const wl_seat_listener seatListener{
        [](void* data, wl_seat*, std::uint32_t caps) { static_cast<Connection*>(data)->capabilities = caps; },
        [](void*, wl_seat*, const char*) {}};
    wl_seat_add_listener(seat, &seatListener, this);
    if (Outcome r = roundtrip(); !r) return r;
    if (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) {
      static const wl_keyboard_listener keyboardListener{
          [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
            // Takes the descriptor first, so each early return below closes it.
            UniqueFd owned(fd);
            auto& c = *static_cast<Connection*>(data);
            if (c.keymapRead) return;
            c.keymapRead = true;
            if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0 || size > kMaxKeymapBytes) return;
            std::string text(size, '\0');
            std::size_t got = 0;
            while (got < size) {
              // pread() keeps its own offset and leaves the file position alone, which other
              // holders of the same open file may share.
              const ssize_t n = ::pread(fd, text.data() + got, size - got, static_cast<off_t>(got));
              if (n < 0 && errno == EINTR) continue;
              // A file shorter than announced leaves `keymap` empty, so a truncated keymap is
              // never used.
              if (n <= 0) return;
              got += static_cast<std::size_t>(n);
            }
            c.keymap = std::move(text);
          },
          [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
          [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
          [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
          [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
          [](void*, wl_keyboard*, std::int32_t, std::int32_t) {}};
      keyboard = wl_seat_get_keyboard(seat);
      wl_keyboard_add_listener(keyboard, &keyboardListener, this);
      if (Outcome r = roundtrip(); !r) return r;
      // Our own uploads would come back to it as the seat's keymap: it has done its work.
      if (seatVersion >= 3) {
        // Before version 3 there is no release request: the keyboard then stays until the
        // destructor, and keymapRead makes it ignore our uploads.
        wl_keyboard_release(keyboard);
        keyboard = nullptr;
      }
    }
    // Covers a seat without a keyboard as well as a keymap of the wrong format, of a bad size or
    // cut short.
    if (keymap.empty()) keymap = standardKeymap();
    if (keymap.empty()) return failure(Failure::badKeymap, "Standart klaviatura xaritasi topilmadi");
    if (keymap.back() != '\0') keymap.push_back('\0');
    return {};
  }
};

VirtualKeyboard::VirtualKeyboard(std::unique_ptr<Connection> c) : c_(std::move(c)) {}
VirtualKeyboard::~VirtualKeyboard() = default;

Result<std::unique_ptr<VirtualKeyboard>, VirtualKeyboard::Failure> VirtualKeyboard::open(
    const std::string& display, std::chrono::milliseconds answerLimit, const std::atomic<bool>* stop) {
  auto c = std::make_unique<Connection>(answerLimit, stop);
  if (Outcome r = c->connect(display); !r) return r.error();
  if (Outcome r = c->readSeatKeymap(); !r) return r.error();
  c->virtualKeyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(c->manager, c->seat);
  // A compositor that refuses the keyboard says so now, before any key goes out.
  if (Outcome r = c->roundtrip(); !r) return r.error();
  // The constructor is private, so make_unique cannot call it.
  return std::unique_ptr<VirtualKeyboard>(new VirtualKeyboard(std::move(c)));
}

const std::string& VirtualKeyboard::seatKeymap() const { return c_->keymap; }

VirtualKeyboard::Outcome VirtualKeyboard::upload(std::string_view keymap) {
  UniqueFd fd(::memfd_create("zarvo-keymap", MFD_CLOEXEC));
  if (fd.get() < 0) return failure(Failure::lost, kLost);
  std::string text(keymap);
  if (text.empty() || text.back() != '\0') text.push_back('\0');
  // write() may take only part of the text, so continue from what is done.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failure(Failure::lost, kLost);
    done += static_cast<std::size_t>(n);
  }
  // libwayland sends a duplicate of the descriptor; ours closes here.
  zwp_virtual_keyboard_v1_keymap(c_->virtualKeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd.get(),
                                 static_cast<std::uint32_t>(text.size()));
  return c_->flush();
}

VirtualKeyboard::Outcome VirtualKeyboard::key(std::uint32_t evdevKey, bool pressed) {
  // The protocol field has 32 bits, so the cast keeps the low ones and the time wraps about every
  // 49.7 days.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
  zwp_virtual_keyboard_v1_key(c_->virtualKeyboard, static_cast<std::uint32_t>(ms.count()), evdevKey,
                              pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  return c_->flush();
}

VirtualKeyboard::Outcome VirtualKeyboard::modifiers(std::uint32_t depressed, std::uint32_t latched,
                                                    std::uint32_t locked, std::uint32_t group) {
  zwp_virtual_keyboard_v1_modifiers(c_->virtualKeyboard, depressed, latched, locked, group);
  return c_->flush();
}

VirtualKeyboard::Outcome VirtualKeyboard::sync() { return c_->roundtrip(); }

VirtualKeyboard::Outcome VirtualKeyboard::typeText(std::u32string_view text) {
  auto plan = planTyping(c_->keymap, text);
  if (!plan) return failure(Failure::badKeymap, plan.error().text.c_str());
  // Nothing to type means no upload, and it keeps back() below off an empty plan.
  if (plan->empty()) return {};
  const std::string& seat = c_->keymap;
  auto typeStep = [&](const TypingStep& step) -> Outcome {
    if (Outcome r = upload(step.keymap); !r) return r;
    // Each step starts from neutral modifiers and the first layout, which the reset at the end of
    // the previous step provides.
    std::uint32_t mods = 0, layout = 0;
    std::size_t sent = 0;
    for (const KeyStroke& s : step.strokes) {
      // Sent only on a change: strokes with mods 1, 1, 0 cost two requests, not three.
      if (s.mods != mods || s.layout != layout) {
        if (Outcome r = modifiers(s.mods, 0, 0, s.layout); !r) return r;
        mods = s.mods;
        layout = s.layout;
      }
      if (Outcome r = key(s.key, true); !r) return r;
      if (Outcome r = key(s.key, false); !r) return r;
      // With 130 strokes this waits after the 64th and the 128th.
      if (++sent % kStrokesPerSync == 0)
        if (Outcome r = sync(); !r) return r;
    }
    // Otherwise a modifier such as Shift would stay held after the last stroke.
    if (mods != 0 || layout != 0) return modifiers(0);
    return {};
  };
  for (const TypingStep& step : *plan) {
    if (Outcome r = typeStep(step); !r) {
      // Stopped at quit, the keymap of our keys would stay with XWayland: give the seat's back.
      if (r.error().kind == Failure::stopped && step.keymap != seat) upload(seat);
      // The caller gets the original failure; the result of the restoring upload is dropped.
      return r;
    }
  }
  // When the last step used the seat's own keymap, it is already the one in force.
  if (plan->back().keymap != seat)
    if (Outcome r = upload(seat); !r) return r;
  return sync();
}

bool VirtualKeyboard::offered(const std::string& display, std::chrono::milliseconds answerLimit) {
  Connection c(answerLimit, nullptr);
  // No keyboard is created here, so true does not rule out a refusal in open().
  return c.connect(display).ok();
}

}  // namespace zarvo
