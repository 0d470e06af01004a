// The virtual-keyboard way into native windows against a stand-in compositor: the text arrives as
// the keys a client reads back whole (ʻ on a key the extended keymap adds, Ctrl and Alt where the
// seat has them), the seat's own keymap is uploaded last, and each way the compositor can be absent
// or break ends the insertion once, in words, without hanging.
#include "platform/wayland/virtual_keyboard_input.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <optional>

#include "core/main_queue.h"
#include "core/unique_fd.h"
#include "platform/wayland/seat_keymap.h"
#include "platform/wayland/standin_compositor.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"

namespace zarvo {
namespace {

using Outcome = NativeInput::Outcome;
using test::KeyboardEvent;
using test::StandInCompositor;

struct Ended {
  std::optional<Outcome> outcome;
  std::string reason;
  int calls = 0;
  bool onMain = true;
};

Ended insertOnce(NativeInput& input, const std::string& text) {
  test::TestMainLoop loop;
  auto e = std::make_shared<Ended>();
  input.insert(text, [e](Outcome o, std::string why) {
    e->outcome = o;
    e->reason = std::move(why);
    e->onMain = e->onMain && isMainThread();
    ++e->calls;
  });
  loop.runUntil([&] { return e->outcome.has_value(); });
  loop.drain();
  return *e;
}

std::string utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The keymap of these layouts, NUL-terminated as a compositor sends it.
std::string keymapOf(const char* layouts) {
  xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  const xkb_rule_names names{"evdev", "pc105", layouts, "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  std::string out = text ? std::string(text) + '\0' : std::string();
  std::free(text);
  xkb_keymap_unref(keymap);
  xkb_context_unref(ctx);
  return out;
}

std::vector<std::string> uploads(const std::vector<KeyboardEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.kind == KeyboardEvent::Kind::keymap) out.push_back(e.keymap);
  return out;
}

TEST(VirtualKeyboardInputTest, TypesTheTextOnTheSeatsKeysAndPutsTheSeatsKeymapBackLast) {
  const std::u32string cyrillic = U"абвгдеёжзийклмнопрстуфхцчшщъыьэюя";
  struct Case {
    const char* name;
    bool seatKeyboard;
    std::string keymap;  // empty: the standard one
    std::u32string text;
    std::size_t keymaps;  // uploads, the seat's own last among them
  } cases[] = {
      {"the seat's keys alone", true, {}, U"Salom, Dunyo! 42\n\tYes", 1},
      {"ʻ added on a spare key", true, {}, U"Oʻzbekiston gʻalabasi", 2},
      {"more missing characters than spare keys", true, {}, U"Ёлка: " + cyrillic, 3},
      {"Latin letters from the second layout of a Russian one", true, keymapOf("ru,us"), U"Salom, Ёлка!", 1},
      {"a seat without a keyboard types under the standard keymap", false, {}, U"gʻoz", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandInCompositor compositor({.keyboard = c.seatKeyboard, .keymap = c.keymap});
    VirtualKeyboardInput input(compositor.display());
    const Ended end = insertOnce(input, utf8(c.text));
    ASSERT_EQ(end.outcome, Outcome::delivered) << end.reason;
    EXPECT_EQ(end.calls, 1);
    EXPECT_TRUE(end.onMain);

    const auto events = compositor.events();
    EXPECT_EQ(test::typedText(events), c.text);
    const auto keymaps = uploads(events);
    ASSERT_EQ(keymaps.size(), c.keymaps);
    const std::string& seat = c.seatKeyboard ? compositor.keymap() : standardKeymap();
    EXPECT_EQ(keymaps.back(), seat) << "the seat's keymap goes back byte for byte";
    if (keymaps.size() > 1) {
      EXPECT_EQ(events.back().kind, KeyboardEvent::Kind::keymap) << "nothing after the seat's keymap";
    }
    for (const std::string& k : keymaps)
      for (const char* sym : {"Control_L", "Alt_L", "Shift_L"})
        EXPECT_EQ(test::keycodeOf(k, sym), test::keycodeOf(seat, sym)) << sym << " moved";
  }
}

// A unix socket that takes connections into its backlog and never reads them: a compositor that
// does not answer.
struct SilentCompositor {
  test::TempDir dir;
  UniqueFd fd{socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  std::string path = (dir.path() / "wayland-silent").string();
  SilentCompositor() {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    path.copy(a.sun_path, sizeof a.sun_path - 1);
    EXPECT_EQ(bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(fd.get(), 4), 0);
  }
};

TEST(VirtualKeyboardInputTest, AnAbsentOrBrokenCompositorEndsTheInsertionOnceInWords) {
  struct Case {
    const char* name;
    StandInCompositor::Options options;
    bool silent;
    Outcome outcome;
    const char* words;
  } cases[] = {
      {"no virtual keyboard offered", {.virtualKeyboard = false}, false, Outcome::unavailable,
       "Wayland kompozitori virtual klaviaturani taklif qilmaydi"},
      {"the compositor refuses the keyboard", {.unauthorized = true}, false, Outcome::refused,
       "Wayland kompozitori virtual klaviaturani rad etdi"},
      {"the compositor goes away while typing", {.dropAfterKeys = 3}, false, Outcome::failed,
       "Wayland kompozitori bilan aloqa uzildi"},
      {"the compositor does not answer", {}, true, Outcome::failed, "Wayland kompozitori javob bermadi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandInCompositor compositor(c.options);
    SilentCompositor silent;
    VirtualKeyboardInput input(c.silent ? silent.path : compositor.display(), std::chrono::milliseconds(300));
    const Ended end = insertOnce(input, "Oʻzbekiston gʻalabasi, " + std::string(400, 'a'));
    EXPECT_EQ(end.outcome, c.outcome);
    EXPECT_EQ(end.reason, c.words);
    EXPECT_EQ(end.calls, 1);
  }

  // No compositor at all.
  test::TempDir empty;
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", empty.path().string());
  VirtualKeyboardInput nowhere("wayland-9");
  const Ended end = insertOnce(nowhere, "salom");
  EXPECT_EQ(end.outcome, Outcome::unavailable);
  EXPECT_EQ(end.reason, "Wayland kompozitoriga ulanib boʻlmadi");
}

// Quitting while a compositor keeps the insertion waiting: the object goes at once (a broken stop
// would hold this test for an hour, past its time-out), and the insertion's end is dropped.
TEST(VirtualKeyboardInputTest, DestroyingItStopsAnInsertionWaitingOnTheCompositor) {
  SilentCompositor silent;
  test::TestMainLoop loop;
  bool called = false;
  {
    VirtualKeyboardInput input(silent.path, std::chrono::hours(1));
    input.insert("salom", [&](Outcome, std::string) { called = true; });
    loop.runFor(0.2);
  }
  loop.drain();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace zarvo
