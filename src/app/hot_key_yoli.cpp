/*
 * Works out how the dictation key can reach the program in the current session, and words that for
 * the user. hotKeyHolati picks the route and says whether the key already works in every window;
 * the three text functions at the end switch on that answer. The functions between them spell the
 * same shortcut for GNOME, the portal and a compositor's settings through one shared helper.
 * Nothing is kept between calls: each result depends on the arguments alone.
 */
#include "app/hot_key_yoli.h"

#include <array>
#include <string_view>

#include "app/ilovani_ochirish.h"

namespace zarvo {
namespace {

// Ends with a space because the advice for the route is joined straight on.
constexpr const char* kFaqatX = "Wayland seansi: tugma hozircha faqat X oynalarida ishlaydi. ";

// The label is a caption for people and may be a sign such as "↩", which is not a keysym name, so
// it serves only when no name was given.
std::string tugmaNomi(const HotKeyConfig& c, const std::string& keysymNomi) {
  return keysymNomi.empty() ? c.label : keysymNomi;
}

// The hot key in a desktop's notation: the words of its modifiers (Control, Alt, Shift, Super, in
// that order), then the key's name.
std::string tugmalar(const HotKeyConfig& c, const std::string& keysymNomi, const std::array<const char*, 4>& modlar) {
  // The order must match that of the words in `modlar`, as the two are paired by index. A mask of
  // 0x1800 with GNOME's words and the name "d" gives "<Control><Alt>d".
  constexpr std::uint32_t bitlar[] = {CarbonMod::control, CarbonMod::option, CarbonMod::shift, CarbonMod::command};
  std::string s;
  for (std::size_t i = 0; i < modlar.size(); ++i)
    if (c.carbonModifiers & bitlar[i]) s += modlar[i];
  return s + tugmaNomi(c, keysymNomi);
}

}  // namespace

// The order of the checks is the order of preference. A GNOME session that offers the portal takes
// the portal route, even when it is not bound yet and a GNOME shortcut exists; the second value is
// then false.
HotKeyHolati hotKeyHolati(const HotKeySessiyasi& s) {
  if (!s.wayland) return {HotKeyYoli::x11, true};
  if (s.portal.taklif) return {HotKeyYoli::portal, s.portal.tugma.has_value()};
  if (s.gnome) return {HotKeyYoli::gnome, s.gnomeTugmasi};
  // Any other Wayland session is treated as a compositor whose settings the user edits by hand.
  return {HotKeyYoli::kompozitor, s.toggleKeldi};
}

// The value is a list separated by colons, and a whole item must match: "ubuntu:GNOME" is true,
// "GNOME-Classic" alone is not. Null counts as an empty list and gives false.
bool gnomeSessiyasi(const char* xdgCurrentDesktop) {
  std::string_view qolgan = xdgCurrentDesktop ? xdgCurrentDesktop : "";
  while (!qolgan.empty()) {
    const std::size_t n = qolgan.find(':');
    // When no colon is left, n is npos and substr takes all the rest, so the last item needs no
    // case of its own.
    if (qolgan.substr(0, n) == "GNOME") return true;
    if (n == std::string_view::npos) break;
    qolgan.remove_prefix(n + 1);
  }
  return false;
}

std::string toggleBuyrugi(const std::filesystem::path& dastur) {
  const std::string yol = dastur.string();
  // An empty path does not count as plain, so it goes through qobiqSozi too.
  bool oddiy = !yol.empty();
  for (char c : yol) {
    // Plain ASCII ranges do not depend on the locale. A space, a quote or a byte of a non-ASCII
    // letter falls outside them, and the whole path then goes through qobiqSozi.
    const bool harf = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    oddiy = oddiy && (harf || c == '/' || c == '.' || c == '_' || c == '-' || c == '+');
  }
  return (oddiy ? yol : IlovaniOchirish::qobiqSozi(yol)) + " --toggle";
}

std::string gnomeTugmasi(const HotKeyConfig& c, const std::string& keysymNomi) {
  return tugmalar(c, keysymNomi, {"<Control>", "<Alt>", "<Shift>", "<Super>"});
}

// Super is called LOGO in this notation, so Ctrl+Super with "d" becomes "CTRL+LOGO+d".
std::string portalgaTugma(const HotKeyConfig& c, const std::string& keysymNomi) {
  return tugmalar(c, keysymNomi, {"CTRL+", "ALT+", "SHIFT+", "LOGO+"});
}

// For Ctrl+Alt with "d" and /usr/bin/zarvo the line is "bindsym Ctrl+Alt+d exec /usr/bin/zarvo
// --toggle". Mod4 is the modifier x11Modifiers uses for Super as well.
std::string kompozitorQatori(const HotKeyConfig& c, const std::string& keysymNomi, const std::filesystem::path& dastur) {
  return "bindsym " + tugmalar(c, keysymNomi, {"Ctrl+", "Alt+", "Shift+", "Mod4+"}) + " exec " + toggleBuyrugi(dastur);
}

std::string hotKeyTavsifi(const HotKeyHolati& h) {
  switch (h.yol) {
    case HotKeyYoli::x11:
      return "X11 seansi: tugma barcha oynalarda ishlaydi.";
    case HotKeyYoli::portal:
      return h.hammaOynada ? "Wayland seansi: tugmani ish stoli portali beradi — barcha oynalarda ishlaydi. Uni ish stolining "
                             "klaviatura sozlamalarida oʻzgartirish mumkin."
                           : "Wayland seansi: ish stoli portali tugmani hali bogʻlamagan — hozircha faqat X "
                             "oynalarida ishlaydi.";
    case HotKeyYoli::gnome:
      return h.hammaOynada ? "Wayland seansi: tugma GNOME sozlamalarida («Zarvo» maxsus tugmasi) — barcha oynalarda "
                             "ishlaydi."
                           : std::string(kFaqatX) + "Barcha oynalarda ishlashi uchun uni GNOME sozlamalariga qoʻshing.";
    // The second text ends in a colon, so the line to add has to be shown right after it.
    case HotKeyYoli::kompozitor:
      return h.hammaOynada ? "Wayland seansi: tugma kompozitor sozlamasidan keladi (zarvo --toggle)."
                           : std::string(kFaqatX) +
                                 "Barcha oynalarda ishlashi uchun kompozitor sozlamasiga (sway: ~/.config/sway/config) "
                                 "quyidagi qatorni qoʻshing:";
  }
  // Reached only with a value outside the enumerators. As the switch has no default, a compiler
  // can warn when a new route is left out.
  return {};
}

std::string hotKeyYetishmaydi(const HotKeyHolati& h) {
  if (h.hammaOynada) return {};
  switch (h.yol) {
    // hotKeyHolati pairs x11 with true, so its answers return above; the case keeps the switch
    // complete.
    case HotKeyYoli::x11:
      return {};
    case HotKeyYoli::portal:
      return "Diktovka tugmasi faqat X oynalarida ishlaydi: ish stoli portali uni hali bogʻlamagan.";
    case HotKeyYoli::gnome:
      return "Diktovka tugmasi faqat X oynalarida ishlaydi: sozlamalarda uni GNOME'ga qoʻshing.";
    case HotKeyYoli::kompozitor:
      return "Diktovka tugmasi faqat X oynalarida ishlaydi: kompozitor sozlamasiga zarvo --toggle qatorini qoʻshing.";
  }
  return {};
}

// `qator` is used only on the compositor route, where it goes on a line of its own so that it can
// be copied whole.
std::string hotKeyYordami(const HotKeyHolati& h, const std::string& qator) {
  if (h.hammaOynada) return {};
  switch (h.yol) {
    case HotKeyYoli::x11:
      return {};
    case HotKeyYoli::portal:
      return "Wayland seansida diktovka tugmasini ish stoli GlobalShortcuts portali orqali beradi. Ish stoli "
             "tugmani tasdiqlashni soʻrasa, rozilik bering; tugmani ish stolining klaviatura sozlamalarida "
             "koʻrish va oʻzgartirish mumkin.";
    case HotKeyYoli::gnome:
      return "Wayland seansida Zarvo tugmani faqat X oynasi faol boʻlganda eshitadi. Sozlamalarda «GNOME'ga "
             "qoʻshish» tugmasini bosing: GNOME klaviatura sozlamalariga «Zarvo» maxsus tugmasi qoʻshiladi va u "
             "barcha oynalarda ishlaydi.";
    case HotKeyYoli::kompozitor:
      return "Wayland seansida Zarvo tugmani faqat X oynasi faol boʻlganda eshitadi. Kompozitor sozlamasiga "
             "(sway: ~/.config/sway/config) shu qatorni qoʻshing va sozlamani qayta yuklang:\n" +
             qator;
  }
  return {};
}

}  // namespace zarvo
