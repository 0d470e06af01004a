// `cmake --install` of this build into a temporary home, the way a user installs a copy that
// updates itself, and the installed copy started from its link under the test X server and quit.
// Other prefixes get a launcher entry for themselves and no links in the home; a per-user folder
// not named after the version gets nothing.
#include <csignal>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ilova_jarayoni.h"
#include "app/login_item.h"
#include "core/atomic_file.h"
#include "core/yollar.h"
#include "platform/x11/x11_test_clients.h"
#include "support/qobiq.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

const std::string kEntry = std::string(ZARVO_BUNDLE_ID) + ".desktop";

// Installs the build into prefix; the command's output and exit status.
std::pair<std::string, int> ornat(const fs::path& prefix) {
  return test::qobiq("'" ZARVO_CMAKE "' --install '" ZARVO_BUILD_DIR "' --prefix '" + prefix.string() +
                     "' 2>&1");
}

fs::path link(const fs::path& p) {
  std::error_code ec;
  return fs::read_symlink(p, ec);
}

TEST(OrnatishE2E, PerUserCopyLinksItsLauncherAndStartsFromIt) {
  ASSERT_TRUE(std::getenv("DISPLAY")) << "DISPLAY is not set: run scripts/test";
  test::IlovaMuhiti muhit;
  const fs::path uy = std::getenv("HOME");
  const fs::path ildiz = uy / ".local/lib/zarvo";
  const auto [chiqish, holat] = ornat(ildiz / ZARVO_VERSION);
  ASSERT_EQ(holat, 0) << chiqish;

  EXPECT_EQ(link(ildiz / "current"), ZARVO_VERSION);
  EXPECT_EQ(link(uy / ".local/bin/zarvo"), ildiz / "current/bin/zarvo");
  EXPECT_EQ(link(uy / ".local/share/applications" / kEntry), ildiz / "current/share/applications" / kEntry);
  const std::string entry = readWholeFile(uy / ".local/share/applications" / kEntry).value_or("");
  EXPECT_NE(entry.find("\nExec=\"" + (ildiz / "current/bin/zarvo").string() + "\" %F\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=zarvo\n"), std::string::npos) << entry;
  EXPECT_EQ(test::qobiq("desktop-file-validate '" + (uy / ".local/share/applications" / kEntry).string() + "' 2>&1"),
            (std::pair<std::string, int>{"", 0}));
  for (const char* belgi : {"scalable/apps/zarvo.svg", "16x16/apps/zarvo.png", "256x256/apps/zarvo.png"}) {
    const fs::path joy = uy / ".local/share/icons/hicolor" / belgi;
    EXPECT_EQ(link(joy), ildiz / "current/share/icons/hicolor" / belgi);
    EXPECT_TRUE(fs::is_regular_file(joy)) << joy;
  }

  // A login entry left by a copy that has moved: the installed copy points it at its launcher
  // through `current`, not at the version's own files nor at the application's binary.
  fs::create_directories(Yollar::autostart().parent_path());
  ASSERT_TRUE(writeFileAtomically(Yollar::autostart(), "[Desktop Entry]\nType=Application\nName=Zarvo\n"
                                                       "Exec=\"/eski/joy/zarvo\" --autostart\n"));

  // The launcher link started: the process became the application's binary of the same version.
  test::IlovaJarayoni ilova((uy / ".local/bin/zarvo").string(), {});
  ASSERT_TRUE(test::logdaKut(": 0 (0 = OK)")) << test::logMatni();
  EXPECT_EQ(fs::canonical("/proc/" + std::to_string(ilova.pid()) + "/exe"),
            fs::canonical(ildiz / ZARVO_VERSION / "bin/zarvo-ilova"));
  // The log line comes first, the entry's new text right after it.
  const std::string exec = LoginItem::execQiymati(fs::canonical(ildiz) / "current/bin/zarvo");
  EXPECT_TRUE(test::waitFor(
      [&] { return readWholeFile(Yollar::autostart()).value_or("").find(exec) != std::string::npos; }, 10))
      << readWholeFile(Yollar::autostart()).value_or("") << test::logMatni();
  EXPECT_NE(test::logMatni().find("ishga tushdi: Zarvo " ZARVO_VERSION), std::string::npos) << test::logMatni();
  // Its resources are the installed ones: the voice-detection model was found beside it.
  EXPECT_EQ(test::logMatni().find("VAD modeli bundle'da yoʻq"), std::string::npos) << test::logMatni();
  // Without a speech model the first window is the model's, with the application's icon.
  ASSERT_TRUE(test::tinchOyna("Zarvo")) << test::logMatni();
  EXPECT_TRUE(test::ekranRasmi("Zarvo", "ornatilgan_birinchi_oyna.png"));
  ::kill(ilova.pid(), SIGTERM);
  EXPECT_TRUE(test::logdaKut("Zarvo yopildi\n", 10)) << test::logMatni();
  EXPECT_TRUE(test::waitFor([&] { return !ilova.tirikmi(); }, 10));
}

TEST(OrnatishE2E, OtherPrefixesGetTheirOwnEntryAndNoLinks) {
  test::TempDir uy;
  struct Hol {
    const char* nom;
    fs::path prefix;
    int holat;
    const char* xabar;
  };
  const Hol hollar[] = {
      {"system-wide", uy.path() / "usr", 0, ""},
      {"a per-user folder named other than the version", uy.path() / ".local/lib/zarvo/sinov", 1,
       "the folder must be named after it"},
  };
  for (const Hol& h : hollar) {
    SCOPED_TRACE(h.nom);
    const auto [chiqish, holat] = ornat(h.prefix);
    EXPECT_EQ(holat, h.holat) << chiqish;
    EXPECT_NE(chiqish.find(h.xabar), std::string::npos) << chiqish;
    if (h.holat == 0) {
      const std::string entry = readWholeFile(h.prefix / "share/applications" / kEntry).value_or("");
      EXPECT_NE(entry.find("\nExec=\"" + (h.prefix / "bin/zarvo").string() + "\" %F\n"), std::string::npos) << entry;
      EXPECT_TRUE(fs::is_regular_file(h.prefix / "share/icons/hicolor/48x48/apps/zarvo.png"));
    }
    // A refused prefix is refused before anything is copied into it.
    EXPECT_EQ(fs::is_regular_file(h.prefix / "bin/zarvo"), h.holat == 0);
    EXPECT_EQ(fs::is_regular_file(h.prefix / "bin/zarvo-ilova"), h.holat == 0);
    if (h.holat != 0) {
      EXPECT_FALSE(fs::exists(h.prefix));
    }
    for (const char* yoq : {".local/lib/zarvo/current", ".local/bin/zarvo", ".local/share/applications"})
      EXPECT_FALSE(fs::exists(fs::symlink_status(uy.path() / yoq))) << yoq;
  }
}

}  // namespace
}  // namespace zarvo
