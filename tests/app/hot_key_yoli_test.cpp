// The hot key's way in a session, its words and lines, and the GNOME custom shortcut the settings
// add, change and remove, against GLib's keyfile settings backend in the test's home (GSETTINGS_BACKEND
// is set for this executable) with the settings daemon's installed schemas.
#include "app/hot_key_yollari.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/defaults.h"
#include "platform/dbus/gnome_shortcut.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"

namespace zarvo {
namespace {

// The functions that build settings lines take the keysym name beside the shortcut, so no X server
// or keymap has to agree with key code 40.
const HotKeyConfig kCtrlAltD{40, CarbonMod::control | CarbonMod::option, "D"};

// The same shortcut is written in three syntaxes. They differ most in the Super key: <Super> for
// GNOME, LOGO for the portal and Mod4 for sway.
TEST(HotKeyYoli, LinesForTheDesktopsSettings) {
  struct Hol {
    HotKeyConfig hk;
    std::string keysym;
    std::filesystem::path dastur;
    std::string gnome;
    std::string portal;
    std::string sway;
  };
  // All four modifiers at once, so that each name and their order are checked in every syntax.
  const HotKeyConfig hammasi{71, CarbonMod::control | CarbonMod::option | CarbonMod::shift | CarbonMod::command, "F5"};
  for (const Hol& h : {
           Hol{kCtrlAltD, "d", "/usr/bin/zarvo", "<Control><Alt>d", "CTRL+ALT+d", "bindsym Ctrl+Alt+d exec /usr/bin/zarvo --toggle"},
           Hol{hammasi, "F5", "/home/a/.local/bin/zarvo", "<Control><Alt><Shift><Super>F5", "CTRL+ALT+SHIFT+LOGO+F5",
               "bindsym Ctrl+Alt+Shift+Mod4+F5 exec /home/a/.local/bin/zarvo --toggle"},
           // A path a shell would split or expand is quoted; a key the keymap does not name keeps its label.
           Hol{kCtrlAltD, "", "/home/o'g $x/zarvo", "<Control><Alt>D", "CTRL+ALT+D",
               "bindsym Ctrl+Alt+D exec '/home/o'\\''g $x/zarvo' --toggle"},
       }) {
    SCOPED_TRACE(h.sway);
    EXPECT_EQ(gnomeTugmasi(h.hk, h.keysym), h.gnome);
    EXPECT_EQ(portalgaTugma(h.hk, h.keysym), h.portal);
    // Only this line carries the program's path. In the quoted row the inner apostrophe becomes
    // '\'': the quoted text is closed, an escaped apostrophe added and the quotes opened again, so
    // a shell reads the original path back.
    EXPECT_EQ(kompozitorQatori(h.hk, h.keysym, h.dastur), h.sway);
  }
}

// The rows fix the order of choice. Outside Wayland it is X11, even with a bound portal; on
// Wayland an offered portal comes before GNOME, GNOME's own shortcut comes next, and the
// compositor's configuration is what remains.
TEST(HotKeyYoli, TheWayInForceAndWhatIsMissing) {
  struct Hol {
    const char* nom;
    HotKeySessiyasi s;
    HotKeyYoli yol;
    bool hammaOynada;
  };
  // The portal has three states: not offered, offered without a binding, and offered with the
  // bound keys as text.
  const PortalTugmasi taklifSiz{};
  const PortalTugmasi boglanmagan{true, std::nullopt};
  const PortalTugmasi boglangan{true, "Ctrl+Alt+D"};
  for (const Hol& h : {
           Hol{"X11", {false, true, boglangan, false, false}, HotKeyYoli::x11, true},
           Hol{"portal bound", {true, true, boglangan, false, false}, HotKeyYoli::portal, true},
           Hol{"portal not bound yet", {true, false, boglanmagan, false, false}, HotKeyYoli::portal, false},
           Hol{"GNOME, not added", {true, true, taklifSiz, false, false}, HotKeyYoli::gnome, false},
           Hol{"GNOME, added", {true, true, taklifSiz, true, false}, HotKeyYoli::gnome, true},
           Hol{"sway, nothing heard", {true, false, taklifSiz, false, false}, HotKeyYoli::kompozitor, false},
           Hol{"sway, a --toggle came", {true, false, taklifSiz, false, true}, HotKeyYoli::kompozitor, true},
       }) {
    SCOPED_TRACE(h.nom);
    const HotKeyHolati holat = hotKeyHolati(h.s);
    // The description is there in every state, while the text on what is missing and the help
    // appear exactly when the shortcut is not yet in place.
    EXPECT_EQ(holat, (HotKeyHolati{h.yol, h.hammaOynada}));
    EXPECT_FALSE(hotKeyTavsifi(holat).empty());
    EXPECT_EQ(hotKeyYetishmaydi(holat).empty(), h.hammaOynada);
    const std::string yordam = hotKeyYordami(holat, "bindsym Ctrl+Alt+d exec zarvo --toggle");
    EXPECT_EQ(yordam.empty(), h.hammaOynada);
    // The person has to copy this line into the compositor's configuration, so the help must
    // contain it unchanged.
    if (h.yol == HotKeyYoli::kompozitor && !h.hammaOynada)
      EXPECT_NE(yordam.find("bindsym Ctrl+Alt+d exec zarvo --toggle"), std::string::npos);
  }
  // The value is a colon-separated list in which a whole entry must be GNOME: "ubuntu:GNOME"
  // matches by its second entry, while "X-GNOME" merely contains the word. A null pointer stands
  // for an unset variable and counts as no.
  for (const auto& [qiymat, gnome] : std::vector<std::pair<const char*, bool>>{
           {"GNOME", true}, {"ubuntu:GNOME", true}, {"GNOME-Classic:GNOME", true}, {"KDE", false},
           {"sway", false}, {"X-GNOME", false}, {"", false}, {nullptr, false}})
    EXPECT_EQ(gnomeSessiyasi(qiymat), gnome) << (qiymat ? qiymat : "(unset)");
}

// The person's own custom shortcut, as GNOME's settings write it.
void uniki() {
  // This schema has no fixed path, since each custom shortcut is an instance of its own, so the
  // path is given here.
  GSettings* s = g_settings_new_with_path("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding",
                                          "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
  g_settings_set_string(s, "command", "gedit");
  g_object_unref(s);
  GSettings* r = g_settings_new("org.gnome.settings-daemon.plugins.media-keys");
  const gchar* yollar[] = {"/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/", nullptr};
  // Setting the list replaces it whole, so afterwards custom0 is its only entry.
  g_settings_set_strv(r, "custom-keybindings", yollar);
  g_object_unref(r);
  // GSettings writes are asynchronous; this waits until they have reached the backend.
  g_settings_sync();
}

// Returns the paths in their stored order, so the comparisons below check the order too. The array
// belongs to the caller and is freed once copied.
std::vector<std::string> royxat() {
  GSettings* r = g_settings_new("org.gnome.settings-daemon.plugins.media-keys");
  gchar** v = g_settings_get_strv(r, "custom-keybindings");
  std::vector<std::string> out;
  for (gchar** p = v; p && *p; ++p) out.emplace_back(*p);
  g_strfreev(v);
  g_object_unref(r);
  return out;
}

// What the backend holds on disk, as a new process would read it.
std::string diskda() {
  // With the variable unset or no file there, the result is an empty string, and the search for
  // the command in it fails.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::ifstream in(std::filesystem::path(config ? config : "") / "glib-2.0/settings/keyfile");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HotKeyYollari, AddsFollowsAndRemovesTheGnomeShortcutKeepingThePersons) {
  // Stops the test before it writes anything if another backend is in use, as that could be the
  // real desktop settings of whoever runs it.
  ASSERT_STREQ(std::getenv("GSETTINGS_BACKEND"), "keyfile");
  test::TempDir dir;
  Defaults sozlamalar(dir.path() / "defaults.json");
  test::TestMainLoop loop;
  uniki();
  ASSERT_TRUE(GnomeShortcut::bormi());

  HotKeyYollari::Qismlari q;
  q.wayland = true;
  q.gnome = true;
  // Background work runs at once on the calling thread. The answers are still awaited through the
  // loop, so the test does not rely on when they come.
  q.fon = [](std::function<void()> ish) { ish(); };
  // Takes the place of the keymap: key code 40 is "d", and any other code is "F5".
  q.keysymNomi = [](const HotKeyConfig& hk) { return hk.keyCode == 40 ? std::string("d") : std::string("F5"); };
  q.dastur = "/opt/zarvo/bin/zarvo";
  // Passed as a pointer, so the store is declared before `yollar` and outlives it.
  q.sozlamalar = &sozlamalar;
  HotKeyYollari yollar(q);
  // Whether GNOME's shortcut can be used may become known only once the loop runs, so the state is
  // not checked before that.
  ASSERT_TRUE(loop.runUntil([&] { return yollar.gnomeMumkin(); }));
  EXPECT_EQ(yollar.holat(), (HotKeyHolati{HotKeyYoli::gnome, false}));

  // Empty until the callback runs, which keeps "no answer yet" apart from the answer false.
  std::optional<bool> javob;
  yollar.gnomegaQosh(kCtrlAltD, [&](bool ok) { javob = ok; });
  ASSERT_TRUE(loop.runUntil([&] { return javob.has_value(); }));
  EXPECT_TRUE(*javob);
  EXPECT_EQ(yollar.holat(), (HotKeyHolati{HotKeyYoli::gnome, true}));
  EXPECT_EQ(GnomeShortcut::oqi(), (GnomeShortcut::Yozuv{"<Control><Alt>d", "/opt/zarvo/bin/zarvo --toggle"}));
  // Ours is appended after the person's entry, which keeps its place.
  EXPECT_EQ(royxat(), (std::vector<std::string>{
                          "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/",
                          GnomeShortcut::kYol}));
  // Reads through GSettings in this process can see values not yet written out; the file shows
  // what another process would get.
  EXPECT_NE(diskda().find("zarvo --toggle"), std::string::npos) << diskda();

  // New keys in the settings: ours follows, listed once.
  yollar.tugmaOzgardi(HotKeyConfig{71, CarbonMod::control | CarbonMod::shift, "F5"});
  // A change of keys has no callback, so the stored entry is polled until the new keys appear.
  ASSERT_TRUE(loop.runUntil([] { return GnomeShortcut::oqi() && GnomeShortcut::oqi()->tugma == "<Control><Shift>F5"; }));
  // Still two entries: changing the keys rewrites ours in place and does not add a second one.
  EXPECT_EQ(royxat().size(), 2u);

  // Without the reset the earlier answer would end the next wait at once.
  javob.reset();
  yollar.gnomedanOlibTashla([&](bool ok) { javob = ok; });
  ASSERT_TRUE(loop.runUntil([&] { return javob.has_value(); }));
  EXPECT_TRUE(*javob);
  EXPECT_FALSE(GnomeShortcut::oqi());
  // Removal takes out our path alone and leaves the person's shortcut listed.
  EXPECT_EQ(royxat(), (std::vector<std::string>{
                          "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/"}));
  EXPECT_EQ(yollar.holat(), (HotKeyHolati{HotKeyYoli::gnome, false}));
  // Gone, new keys add nothing back.
  yollar.tugmaOzgardi(kCtrlAltD);
  // That nothing happens cannot be waited for, so the loop is drained to let pending work run
  // before the check.
  loop.drain();
  EXPECT_FALSE(GnomeShortcut::oqi());
}

}  // namespace
}  // namespace zarvo
