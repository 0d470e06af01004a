#include "platform/wayland/seat_keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>
#include <unordered_map>

namespace zarvo {
namespace {

constexpr const char* kUnreadable = "Klaviatura xaritasini oʻqib boʻlmadi";
constexpr const char* kNoSpareKey = "Klaviatura xaritasida matndagi belgi uchun boʻsh tugma yoʻq";

// X key codes end at 255; 8 is evdev's reserved key 0.
constexpr xkb_keycode_t kFirstSpare = 9;
constexpr xkb_keycode_t kLastSpare = 255;

struct ContextFree {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapFree {
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct StateFree {
  void operator()(xkb_state* s) const { xkb_state_unref(s); }
};
using Context = std::unique_ptr<xkb_context, ContextFree>;
using Keymap = std::unique_ptr<xkb_keymap, KeymapFree>;
using State = std::unique_ptr<xkb_state, StateFree>;

// A context for keymaps from outside: no include path, nothing taken from the environment, and
// libxkbcommon's complaints about a bad keymap kept off standard error.
Context parsingContext() {
  Context c(xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES |
                                                           XKB_CONTEXT_NO_ENVIRONMENT_NAMES)));
  if (c) xkb_context_set_log_level(c.get(), XKB_LOG_LEVEL_CRITICAL);
  return c;
}

// The keymap as compositors and clients read it: a string up to its first NUL (compositors send
// it NUL-terminated, which libxkbcommon's buffer must not hold).
Keymap compile(xkb_context* context, std::string_view text) {
  text = text.substr(0, text.find('\0'));
  if (!context || text.empty() || text.size() > kMaxKeymapBytes) return nullptr;
  return Keymap(xkb_keymap_new_from_buffer(context, text.data(), text.size(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                           XKB_KEYMAP_COMPILE_NO_FLAGS));
}

// The character a keysym types, as the text holds it: Return is "\n".
char32_t characterOf(xkb_keysym_t sym) {
  if (sym == XKB_KEY_Return) return U'\n';
  const char32_t c = xkb_keysym_to_utf32(sym);
  if (c == U'\t') return c;
  return c < 0x20 || c == 0x7f ? 0 : c;
}

xkb_keysym_t keysymOf(char32_t c) {
  if (c == U'\n') return XKB_KEY_Return;
  if (c == U'\t') return XKB_KEY_Tab;
  return xkb_utf32_to_keysym(c);
}

// Whether the text types the character at all.
bool typed(char32_t c) {
  if (c == U'\n' || c == U'\t') return true;
  if (c < 0x20 || c == 0x7f) return false;
  return xkb_utf32_to_keysym(c) != XKB_KEY_NoSymbol;
}

// Whether the key gives the character under the state's modifiers as a client reads it (Control
// turns letters into control characters there, Lock changes their case).
bool typesCharacter(xkb_state* state, xkb_keycode_t kc, char32_t c) {
  if (c == U'\n') return xkb_state_key_get_one_sym(state, kc) == XKB_KEY_Return;
  return xkb_state_key_get_utf32(state, kc) == c;
}

// Whether a is the better stroke: an earlier layout, then fewer modifiers, then the smaller mask.
bool better(const KeyStroke& a, const KeyStroke& b) {
  if (a.layout != b.layout) return a.layout < b.layout;
  const int ma = std::popcount(a.mods), mb = std::popcount(b.mods);
  return ma != mb ? ma < mb : a.mods < b.mods;
}

// Every character the keymap types in any of its layouts, with the best stroke (then the lowest
// key code). Each level's masks are tried on a state as a client reads the key, so a mask that
// gives something else in this keymap is never used.
std::unordered_map<char32_t, KeyStroke> strokesOf(xkb_keymap* keymap) {
  struct Walk {
    State state;
    std::unordered_map<char32_t, KeyStroke> strokes;
  } walk{State(xkb_state_new(keymap)), {}};
  if (!walk.state) return {};
  xkb_keymap_key_for_each(
      keymap,
      [](xkb_keymap* km, xkb_keycode_t kc, void* data) {
        auto& w = *static_cast<Walk*>(data);
        if (kc < 8) return;
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(km, kc);
        for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
          const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(km, kc, layout);
          for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(km, kc, layout, level, &syms) != 1) continue;
            const char32_t c = characterOf(syms[0]);
            if (c == 0) continue;
            xkb_mod_mask_t masks[16];
            const std::size_t n = xkb_keymap_key_get_mods_for_level(km, kc, layout, level, masks, std::size(masks));
            for (std::size_t i = 0; i < n; ++i) {
              xkb_state_update_mask(w.state.get(), masks[i], 0, 0, 0, 0, layout);
              if (!typesCharacter(w.state.get(), kc, c)) continue;
              const KeyStroke s{kc - 8, masks[i], layout};
              auto [it, fresh] = w.strokes.try_emplace(c, s);
              if (!fresh && better(s, it->second)) it->second = s;
            }
          }
        }
      },
      &walk);
  return std::move(walk.strokes);
}

// Where the body of the first section named `keyword` (xkb_keycodes, xkb_symbols) closes: the
// offset of its "}", or npos. Comments ("//", "#") and strings are read past; XKB keywords are
// case-blind.
std::size_t sectionEnd(std::string_view km, std::string_view keyword) {
  auto word = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
  auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return (x | 0x20) == (y | 0x20);
           });
  };
  bool found = false;
  int depth = 0;
  for (std::size_t i = 0; i < km.size();) {
    const char c = km[i];
    if (c == '#' || (c == '/' && i + 1 < km.size() && km[i + 1] == '/')) {
      i = km.find('\n', i);
      if (i == std::string_view::npos) return i;
    } else if (c == '"') {
      for (++i; i < km.size() && km[i] != '"'; ++i)
        if (km[i] == '\\') ++i;
      ++i;
    } else if (word(c)) {
      const std::size_t start = i;
      while (i < km.size() && word(km[i])) ++i;
      if (!found && same(km.substr(start, i - start), keyword)) {
        found = true;
        depth = 0;
      }
    } else {
      if (found && c == '{') ++depth;
      if (found && c == '}' && --depth == 0) return i;
      ++i;
    }
  }
  return std::string_view::npos;
}

struct Spare {
  xkb_keycode_t code;
  std::string name;  // the key's name in the keymap, or a new one
  bool named;        // whether the keymap already names it
};

std::vector<Spare> spareKeys(xkb_keymap* keymap) {
  std::vector<Spare> spares;
  for (xkb_keycode_t kc = kFirstSpare; kc <= kLastSpare; ++kc) {
    if (xkb_keymap_num_layouts_for_key(keymap, kc) != 0) continue;
    if (const char* name = xkb_keymap_key_get_name(keymap, kc)) {
      spares.push_back({kc, name, true});
      continue;
    }
    // X takes key names of four characters at most.
    char name[8];
    std::snprintf(name, sizeof name, "V%03u", kc);
    if (xkb_keymap_key_by_name(keymap, name) == XKB_KEYCODE_INVALID) spares.push_back({kc, name, false});
  }
  return spares;
}

// The seat's keymap with each character put on its spare key, or empty when the keymap has no
// sections to put them in.
std::string extended(std::string_view seat, const std::vector<Spare>& spares, const std::vector<char32_t>& chars) {
  std::string codes, symbols;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const Spare& s = spares[i];
    if (!s.named) codes += "\t<" + s.name + "> = " + std::to_string(s.code) + ";\n";
    char sym[64];
    if (xkb_keysym_get_name(keysymOf(chars[i]), sym, sizeof sym) <= 0) return {};
    symbols += "\toverride key <" + s.name + "> { [ " + sym + " ] };\n";
  }
  const std::size_t codesEnd = sectionEnd(seat, "xkb_keycodes");
  const std::size_t symbolsEnd = sectionEnd(seat, "xkb_symbols");
  if (codesEnd == std::string_view::npos || symbolsEnd == std::string_view::npos) return {};
  std::string out(seat);
  // The later insertion first, so the earlier offset still holds.
  if (codesEnd < symbolsEnd) {
    out.insert(symbolsEnd, "\n" + symbols);
    out.insert(codesEnd, "\n" + codes);
  } else {
    out.insert(codesEnd, "\n" + codes);
    out.insert(symbolsEnd, "\n" + symbols);
  }
  return out;
}

}  // namespace

Result<std::vector<TypingStep>, KeymapError> planTyping(std::string_view seatKeymap, std::u32string_view text) {
  const Context context = parsingContext();
  const Keymap seat = compile(context.get(), seatKeymap);
  if (!seat) return Error<KeymapError>{KeymapError::unreadable, kUnreadable};
  const auto seatStrokes = strokesOf(seat.get());
  const std::vector<Spare> spares = spareKeys(seat.get());

  // Stretches of the text, each with the missing characters it puts on spare keys.
  struct Stretch {
    std::u32string text;
    std::vector<char32_t> added;
  };
  std::vector<Stretch> stretches(1);
  for (char32_t c : text) {
    if (!typed(c)) continue;
    if (!seatStrokes.contains(c)) {
      auto& added = stretches.back().added;
      if (std::find(added.begin(), added.end(), c) == added.end()) {
        if (spares.empty()) return Error<KeymapError>{KeymapError::noSpareKey, kNoSpareKey};
        if (added.size() == spares.size()) stretches.emplace_back();
        stretches.back().added.push_back(c);
      }
    }
    stretches.back().text.push_back(c);
  }

  std::vector<TypingStep> steps;
  for (const Stretch& s : stretches) {
    if (s.text.empty()) continue;
    TypingStep step;
    if (s.added.empty()) {
      step.keymap = std::string(seatKeymap);
      for (char32_t c : s.text) step.strokes.push_back(seatStrokes.at(c));
    } else {
      step.keymap = extended(seatKeymap, spares, s.added);
      const Keymap km = compile(context.get(), step.keymap);
      if (!km) return Error<KeymapError>{KeymapError::noSpareKey, kNoSpareKey};
      const auto strokes = strokesOf(km.get());
      for (char32_t c : s.text) {
        const auto it = strokes.find(c);
        if (it == strokes.end()) return Error<KeymapError>{KeymapError::noSpareKey, kNoSpareKey};
        step.strokes.push_back(it->second);
      }
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

std::string standardKeymap() {
  const Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!context) return {};
  const Keymap keymap(xkb_keymap_new_from_names(context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return {};
  std::unique_ptr<char, decltype(&std::free)> text(xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1),
                                                   &std::free);
  if (!text) return {};
  return std::string(text.get()) + '\0';
}

}  // namespace zarvo
