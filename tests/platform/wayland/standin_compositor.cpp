/*
 * Wayland requests reach the static handlers on the server thread, and each handler finds the
 * shared Impl through its resource's user data, which the bind functions set and child resources
 * inherit. What the virtual keyboards send is appended to one list under a mutex, because events()
 * copies that list from the test's thread. The options are complete before the globals exist and
 * the thread starts, and the destructor joins the thread before it takes the display apart.
 */
#include "platform/wayland/standin_compositor.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-server.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/wayland/seat_keymap.h"
#include "support/temp_home.h"
#include "virtual-keyboard-unstable-v1-server-protocol.h"

namespace zarvo::test {

struct StandInCompositor::Impl {
  Options options;
  TempDir runtime;
  // Must stay below runtime, whose path it reads, and above any use of the socket: libwayland
  // creates the socket in the folder this variable names.
  ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path().string()};
  wl_display* display = wl_display_create();
  std::string socket;
  std::atomic<bool> quit{false};
  std::thread thread;
  mutable std::mutex mu;
  std::vector<KeyboardEvent> events;
  // Counted by key() on the server thread alone, so it needs no lock.
  int keys = 0;

  void record(KeyboardEvent e) {
    std::lock_guard lock(mu);
    events.push_back(std::move(e));
  }

  static Impl& of(wl_resource* r) { return *static_cast<Impl*>(wl_resource_get_user_data(r)); }

  static void destroyResource(wl_client*, wl_resource* r) { wl_resource_destroy(r); }

  // libwayland duplicates the descriptor when it queues the event, so the local one is closed
  // here. The size is the string's own length: a closing NUL is sent only if the keymap string
  // holds one.
  static void sendKeymap(wl_resource* keyboard, const std::string& keymap) {
    const int fd = memfd_create("standin-keymap", MFD_CLOEXEC);
    ASSERT_EQ(write(fd, keymap.data(), keymap.size()), static_cast<ssize_t>(keymap.size()));
    wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(keymap.size()));
    close(fd);
  }

  static void getKeyboard(wl_client* client, wl_resource* seat, uint32_t id) {
    static const struct wl_keyboard_interface keyboardImpl{destroyResource};
    wl_resource* keyboard = wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(seat), id);
    wl_resource_set_implementation(keyboard, &keyboardImpl, &of(seat), nullptr);
    sendKeymap(keyboard, of(seat).options.keymap);
  }

  static void bindSeat(wl_client* client, void* data, uint32_t version, uint32_t id) {
    // In the protocol's order: get_pointer, get_keyboard, get_touch, release. Pointer and touch
    // requests are ignored, and neither capability is announced.
    static const struct wl_seat_interface seatImpl{
        [](wl_client*, wl_resource*, uint32_t) {}, getKeyboard, [](wl_client*, wl_resource*, uint32_t) {},
        destroyResource};
    auto& self = *static_cast<Impl*>(data);
    wl_resource* seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(seat, &seatImpl, &self, nullptr);
    wl_seat_send_capabilities(seat, self.options.keyboard ? WL_SEAT_CAPABILITY_KEYBOARD : 0);
  }

  // The received descriptor belongs to the server and is closed here. pread starts at offset 0
  // wherever the client's writing left the shared offset. A short read keeps the bytes that came
  // and a failed one records an empty keymap, so the upload still shows in the events.
  static void keymap(wl_client*, wl_resource* r, uint32_t, int32_t fd, uint32_t size) {
    std::string text(size, '\0');
    const ssize_t n = pread(fd, text.data(), size, 0);
    close(fd);
    text.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    of(r).record({.kind = KeyboardEvent::Kind::keymap, .keymap = std::move(text)});
  }

  static void key(wl_client* client, wl_resource* r, uint32_t, uint32_t key, uint32_t state) {
    Impl& self = of(r);
    self.record({.kind = KeyboardEvent::Kind::key, .key = key, .pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED});
    // Presses and releases both count: with 3, the third request ends the connection. The default
    // of -1 is never met, because the count starts at 0 and is raised before the comparison.
    if (++self.keys == self.options.dropAfterKeys) {
      // Not from inside the client's own request: once this dispatch is over.
      wl_event_loop_add_idle(wl_display_get_event_loop(self.display),
                             [](void* c) { wl_client_destroy(static_cast<wl_client*>(c)); }, client);
    }
  }

  static void modifiers(wl_client*, wl_resource* r, uint32_t depressed, uint32_t latched, uint32_t locked,
                        uint32_t group) {
    of(r).record({.kind = KeyboardEvent::Kind::modifiers,
                  .depressed = depressed,
                  .latched = latched,
                  .locked = locked,
                  .group = group});
  }

  static void createKeyboard(wl_client* client, wl_resource* manager, wl_resource*, uint32_t id) {
    static const struct zwp_virtual_keyboard_v1_interface impl{keymap, key, modifiers, destroyResource};
    if (of(manager).options.unauthorized) {
      // A protocol error is fatal to the client's connection, so no resource is made for the new
      // id.
      wl_resource_post_error(manager, ZWP_VIRTUAL_KEYBOARD_MANAGER_V1_ERROR_UNAUTHORIZED, "not for you");
      return;
    }
    wl_resource* vk = wl_resource_create(client, &zwp_virtual_keyboard_v1_interface, 1, id);
    wl_resource_set_implementation(vk, &impl, &of(manager), nullptr);
  }

  static void bindManager(wl_client* client, void* data, uint32_t, uint32_t id) {
    static const struct zwp_virtual_keyboard_manager_v1_interface impl{createKeyboard};
    wl_resource* manager = wl_resource_create(client, &zwp_virtual_keyboard_manager_v1_interface, 1, id);
    wl_resource_set_implementation(manager, &impl, data, nullptr);
  }
};

StandInCompositor::StandInCompositor(Options options) : impl_(std::make_unique<Impl>()) {
  Impl& i = *impl_;
  i.options = std::move(options);
  // Filled in before anything is handed out, so keymap() returns the text a client receives even
  // when the test left it empty.
  if (i.options.keymap.empty()) i.options.keymap = standardKeymap();
  const char* socket = wl_display_add_socket_auto(i.display);
  EXPECT_NE(socket, nullptr);
  if (socket) i.socket = socket;
  wl_global_create(i.display, &wl_seat_interface, 5, &i, Impl::bindSeat);
  if (i.options.virtualKeyboard)
    wl_global_create(i.display, &zwp_virtual_keyboard_manager_v1_interface, 1, &i, Impl::bindManager);
  // Events queued by the handlers leave at the next round's flush. The 20 ms limit on each wait is
  // what lets an idle loop notice quit.
  i.thread = std::thread([&i] {
    while (!i.quit.load()) {
      wl_display_flush_clients(i.display);
      wl_event_loop_dispatch(wl_display_get_event_loop(i.display), 20);
    }
  });
}

StandInCompositor::~StandInCompositor() {
  impl_->quit = true;
  impl_->thread.join();
  // wl_display_destroy does not end the clients itself, so they go first.
  wl_display_destroy_clients(impl_->display);
  wl_display_destroy(impl_->display);
}

std::string StandInCompositor::display() const { return impl_->socket; }
const std::string& StandInCompositor::keymap() const { return impl_->options.keymap; }

std::vector<KeyboardEvent> StandInCompositor::events() const {
  std::lock_guard lock(impl_->mu);
  return impl_->events;
}

}  // namespace zarvo::test
