// The uninstall command and the installed uninstall script, run for real in a temporary home with a
// private Secret Service.
#include "app/ilovani_ochirish.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "ai/kalitlar.h"
#include "support/private_keyring.h"
#include "support/qobiq.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

using test::qobiq;

// The parent folders are made first because ofstream creates a file but no folder. A file already
// there is emptied and rewritten.
void yoz(const fs::path& f, const std::string& matn = "x") {
  fs::create_directories(f.parent_path());
  std::ofstream(f) << matn;
}

// Each path is quoted by qobiqSozi, then read back through a real shell, so the check is on what a
// shell makes of the quoting and not on the look of the string.
TEST(IlovaniOchirish, EveryPathCharacterReachesTheShellLiterally) {
  test::TempDir d;
  // Bait: a path whose command substitution or injected command got run would create this file.
  const fs::path tuzoq = d.path() / "tuzoq";
  // In turn: nothing special, a single quote inside, both forms of command substitution with a
  // space, and a quote that tries to end the word and start a new command, followed by a
  // backslash, double quotes and a variable.
  const std::string yollar[] = {
      "/opt/zarvo/share/zarvo/uninstall.sh",
      "/uy/O'Brien/share/zarvo/uninstall.sh",
      "/uy/$(touch " + tuzoq.string() + ")/`touch " + tuzoq.string() + "`/x y.sh",
      "/uy/'; touch " + tuzoq.string() + "; '/\\\"$HOME\"",
  };
  for (const auto& yol : yollar) {
    // printf '%s' adds no newline and reads no escapes in its argument, so the output can be
    // compared whole. A path split at its space shows too: the format is reused for each word, and
    // "x y.sh" would come out as "xy.sh".
    const auto [chiqish, holat] = qobiq("printf '%s' " + IlovaniOchirish::qobiqSozi(yol));
    EXPECT_EQ(holat, 0) << yol;
    EXPECT_EQ(chiqish, yol);
  }
  EXPECT_FALSE(fs::exists(tuzoq));

  // Inside single quotes a quote cannot be escaped, so the word is closed, an escaped quote is
  // added and the word is opened again: O'B becomes O'\''B.
  EXPECT_EQ(IlovaniOchirish::buyruq("/a/O'B/uninstall.sh", false), "sh '/a/O'\\''B/uninstall.sh'");
  EXPECT_EQ(IlovaniOchirish::buyruq("/usr/share/zarvo/uninstall.sh", true), "sudo sh '/usr/share/zarvo/uninstall.sh'");
  // The order matters: while the folder holds no uninstall.sh the fallback path is given, and once
  // the file is written the folder's own script is preferred.
  EXPECT_EQ(IlovaniOchirish::skript(d.path()), fs::path(IlovaniOchirish::zaxiraYol));
  yoz(d.path() / "uninstall.sh");
  EXPECT_EQ(IlovaniOchirish::skript(d.path()), d.path() / "uninstall.sh");
  // A folder of the test's own needs no sudo, and neither does one that does not exist.
  EXPECT_FALSE(IlovaniOchirish::adminKerakmi(d.path()));
  EXPECT_FALSE(IlovaniOchirish::adminKerakmi(d.path() / "yoq"));
}

// Builds an installed program, the person's files and unrelated neighbours in a temporary home;
// the tests run the real script there and look at its output, its exit status and what is left on
// disk. Members are destroyed in reverse order, so the scoped variables go before the folder they
// point into.
class UninstallSkripti : public ::testing::Test {
 protected:
  // A per-user install in a home whose name needs quoting, with every file the application leaves.
  void SetUp() override {
    uy = ildiz.path() / "uy 'O' $(x)";
    fs::create_directories(uy);
    env.push_back(std::make_unique<test::ScopedEnv>("HOME", uy.string()));
    // Unset, these fall back to their places under HOME. A value left from the outer session would
    // lead the script out of the temporary home.
    for (const char* x : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
      env.push_back(std::make_unique<test::ScopedEnv>(x, std::nullopt));
    env.push_back(std::make_unique<test::ScopedEnv>("XDG_RUNTIME_DIR", (ildiz.path() / "run").string()));
    // No session bus unless a test brings its own keyring: secret-tool must fail, not start one.
    env.push_back(std::make_unique<test::ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"));
    fs::create_directories(ildiz.path() / "run");

    // Set before ornat(), which builds the program folder from it.
    versiya = uy / ".local/lib/zarvo/1.0.0";
    ornat();
    fs::create_directories(uy / ".local/bin");
    // The links go through current, not the version: bin/zarvo leads to current/bin/zarvo, and
    // current to 1.0.0.
    fs::create_symlink(uy / ".local/lib/zarvo/current/bin/zarvo", uy / ".local/bin/zarvo");
    // The files called boshqa belong to others and sit beside the program's own, so a script that
    // cleared a whole shared folder would be caught.
    yoz(uy / ".local/bin/boshqa");
    yoz(versiya / "share/applications/com.rurizide.dictation.desktop");
    fs::create_directories(uy / ".local/share/applications");
    fs::create_symlink(uy / ".local/lib/zarvo/current/share/applications/com.rurizide.dictation.desktop",
                       uy / ".local/share/applications/com.rurizide.dictation.desktop");
    yoz(uy / ".local/share/applications/boshqa.desktop");
    yoz(versiya / "share/icons/hicolor/48x48/apps/zarvo.png");
    fs::create_directories(uy / ".local/share/icons/hicolor/48x48/apps");
    fs::create_symlink(uy / ".local/lib/zarvo/current/share/icons/hicolor/48x48/apps/zarvo.png",
                       uy / ".local/share/icons/hicolor/48x48/apps/zarvo.png");
    yoz(uy / ".local/share/icons/hicolor/48x48/apps/boshqa.png");

    yoz(uy / ".config/Zarvo/defaults.json", "{}");
    yoz(uy / ".config/autostart/com.rurizide.dictation.autostart.desktop");
    yoz(uy / ".config/autostart/boshqa.desktop");
    yoz(uy / ".local/share/Zarvo/diktovka_tarixi.json");
    yoz(uy / ".local/share/Zarvo/hujjatlar/h1/hujjat.json");
    yoz(uy / ".local/share/Zarvo/models/ggml-rurizide.bin");
    yoz(uy / ".local/share/boshqa/fayl");
    yoz(uy / ".local/state/Zarvo/Zarvo.log");
    yoz(uy / ".cache/Zarvo/run/x");
  }

  // The per-user program folder with its current link, as an install leaves it.
  void ornat() {
    yoz(versiya / "bin/zarvo");
    yoz(versiya / "share/zarvo/versiya", "1.0.0\n");
    // The copy fails if the script is already there, so ornat() may run again only after the
    // program folder is gone.
    fs::copy_file(UNINSTALL_SH, versiya / "share/zarvo/uninstall.sh");
    // A relative target is resolved from the link's own folder, so this leads to
    // .local/lib/zarvo/1.0.0.
    fs::create_directory_symlink("1.0.0", uy / ".local/lib/zarvo/current");
  }

  std::pair<std::string, int> ishgaTushir() {
    // Runs the installed copy through the same command the application builds, without sudo. The
    // error stream is joined in, so messages are found whichever stream they went to.
    return qobiq(IlovaniOchirish::buyruq(IlovaniOchirish::skript(versiya / "share/zarvo"), false) + " 2>&1");
  }

  test::TempDir ildiz;
  fs::path uy;
  fs::path versiya;
  std::vector<std::unique_ptr<test::ScopedEnv>> env;
};

TEST_F(UninstallSkripti, RemovesTheProgramTheUsersFilesAndKeysAndNothingElse) {
  test::PrivateKeyring keyring;
  ASSERT_TRUE(Kalitlar::saqla("openai", "sk-ochir"));
  ASSERT_TRUE(Kalitlar::saqla("custom", "sk-ochir-2"));

  const auto [chiqish, holat] = ishgaTushir();
  EXPECT_EQ(holat, 0) << chiqish;
  EXPECT_NE(chiqish.find("Zarvo oʻchirildi."), std::string::npos) << chiqish;

  EXPECT_FALSE(fs::exists(uy / ".local/lib/zarvo"));
  // symlink_status looks at the link itself. A plain exists() follows it, and with the program
  // folder gone a forgotten link would pass as removed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(uy / ".local/bin/zarvo")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(uy / ".local/share/applications/com.rurizide.dictation.desktop")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(uy / ".local/share/icons/hicolor/48x48/apps/zarvo.png")));
  for (const char* yoq : {".config/Zarvo", ".config/autostart/com.rurizide.dictation.autostart.desktop",
                          ".local/share/Zarvo", ".local/state/Zarvo", ".cache/Zarvo"})
    EXPECT_FALSE(fs::exists(uy / yoq)) << yoq;
  for (const char* bor : {".local/bin/boshqa", ".config/autostart/boshqa.desktop", ".local/share/boshqa/fayl",
                          ".local/share/applications/boshqa.desktop",
                          ".local/share/icons/hicolor/48x48/apps/boshqa.png"})
    EXPECT_TRUE(fs::exists(uy / bor)) << bor;
  // An empty string means that the store was read and holds no key; "xato" takes the place of a
  // failed read, so an unreachable store does not pass for a deleted key.
  EXPECT_EQ(Kalitlar::oqi("openai").value_or("xato"), "");
  EXPECT_EQ(Kalitlar::oqi("custom").value_or("xato"), "");
}

// The GNOME shortcut the settings added goes; the person's own custom shortcut stays. Against
// GLib's keyfile settings backend in the test's home, with the settings daemon's schemas.
TEST_F(UninstallSkripti, RemovesItsGnomeShortcutAndKeepsThePersons) {
  test::ScopedEnv backend("GSETTINGS_BACKEND", "keyfile");
  const std::string royxat = "org.gnome.settings-daemon.plugins.media-keys custom-keybindings";
  const std::string yol = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";
  // This schema has no fixed place of its own: the path after the colon picks the shortcut it
  // applies to.
  const std::string bizniki = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:" + yol + "zarvo/";
  const std::string uniki = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:" + yol + "custom0/";
  for (const std::string& buyruq :
       {"gsettings set " + uniki + " command 'gedit'",
        "gsettings set " + bizniki + " command '/opt/zarvo/bin/zarvo --toggle'",
        "gsettings set " + bizniki + " binding '<Control><Alt>d'",
        "gsettings set " + royxat + " \"['" + yol + "custom0/', '" + yol + "zarvo/']\""}) {
    const auto [chiqish, holat] = qobiq(buyruq + " 2>&1");
    ASSERT_EQ(holat, 0) << buyruq << ": " << chiqish;
  }

  const auto [chiqish, holat] = ishgaTushir();
  EXPECT_EQ(holat, 0) << chiqish;
  EXPECT_NE(chiqish.find("«Zarvo» tugmasi olib tashlandi"), std::string::npos) << chiqish;
  EXPECT_EQ(qobiq("gsettings get " + royxat).first, "['" + yol + "custom0/']\n");
  EXPECT_EQ(qobiq("gsettings get " + bizniki + " binding").first, "''\n");
  EXPECT_EQ(qobiq("gsettings get " + uniki + " command").first, "'gedit'\n");
}

// The keys' line: said when keys went or could not be reached, silent when there were none.
TEST_F(UninstallSkripti, TheKeysLineSaysWhatHappenedToTheKeys) {
  const std::string ochirildi = "Kalitlar omboridagi API kalitlar oʻchirildi.";
  const std::string ochirilmadi = "Kalitlar omboridan API kalitlar oʻchirilmadi";
  // One run of the script: whether there is a keyring, whether a key is stored in it, and the
  // texts the output must and must not contain.
  struct Hol {
    const char* nom;
    bool ombor;
    bool kalit;
    std::vector<std::string> bor;
    std::vector<std::string> yoq;
  };
  const std::vector<Hol> hollar = {
      {"keys stored", true, true, {ochirildi}, {ochirilmadi}},
      {"no key stored", true, false, {}, {ochirildi, ochirilmadi}},
      {"no keyring", false, false, {ochirilmadi}, {ochirildi}},
  };
  for (const Hol& h : hollar) {
    SCOPED_TRACE(h.nom);
    // Lives for one pass only, so the last case really runs without the keyring of the one before.
    std::optional<test::PrivateKeyring> keyring;
    if (h.ombor) keyring.emplace();
    if (h.kalit) ASSERT_TRUE(Kalitlar::saqla("openai", "sk-ochir"));
    // SetUp has installed the program for the first pass, and each run removes it, so the later
    // passes put it back.
    if (!fs::exists(versiya)) ornat();
    const auto [chiqish, holat] = ishgaTushir();
    EXPECT_EQ(holat, 0) << chiqish;
    for (const auto& s : h.bor) EXPECT_NE(chiqish.find(s), std::string::npos) << chiqish;
    for (const auto& s : h.yoq) EXPECT_EQ(chiqish.find(s), std::string::npos) << chiqish;
    EXPECT_NE(chiqish.find("Zarvo oʻchirildi."), std::string::npos) << chiqish;
  }
}

TEST_F(UninstallSkripti, ARunningCopyStopsIt) {
  const fs::path qulf = ildiz.path() / "run/com.rurizide.dictation.lock";
  const int fd = ::open(qulf.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  // The test holds the lock as a running application would, until the script has ended. LOCK_NB
  // makes a lock already taken fail here instead of hanging the test.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const auto [chiqish, holat] = ishgaTushir();
  ::close(fd);
  EXPECT_EQ(holat, 1);
  EXPECT_NE(chiqish.find("Zarvo hozir ishlayapti"), std::string::npos) << chiqish;
  // The refusal has to come before anything is deleted, so both the program and the person's data
  // are checked.
  EXPECT_TRUE(fs::exists(versiya / "bin/zarvo"));
  EXPECT_TRUE(fs::exists(uy / ".local/share/Zarvo/diktovka_tarixi.json"));
}

TEST_F(UninstallSkripti, ABuildFolderKeepsItsProgram) {
  const fs::path yigish = ildiz.path() / "build";
  // CMake leaves this file at the top of a build folder; the rest of the layout is like an
  // install's.
  yoz(yigish / "CMakeCache.txt");
  yoz(yigish / "bin/zarvo");
  fs::create_directories(yigish / "share/zarvo");
  fs::copy_file(UNINSTALL_SH, yigish / "share/zarvo/uninstall.sh");
  // Not ishgaTushir(), which would run the installed copy instead of the build folder's.
  const auto [chiqish, holat] =
      qobiq(IlovaniOchirish::buyruq(IlovaniOchirish::skript(yigish / "share/zarvo"), false) + " 2>&1");
  EXPECT_EQ(holat, 0) << chiqish;
  EXPECT_TRUE(fs::exists(yigish / "bin/zarvo"));
  EXPECT_TRUE(fs::exists(yigish / "share/zarvo/uninstall.sh"));
  // Only the program is spared: the person's data goes as in any other uninstall.
  EXPECT_FALSE(fs::exists(uy / ".local/share/Zarvo"));
}

}  // namespace
}  // namespace zarvo
