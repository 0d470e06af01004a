// Which installed program opens the desktop's sound settings, found in a PATH of temporary folders.
#include "platform/tovush_sozlamalari.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_home.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Parent folders are made on the way, so a case can name a program in a folder that does not exist
// yet. The permissions replace the old ones, so with bajariladi false nobody has an execute bit.
void dastur(const fs::path& fayl, bool bajariladi = true) {
  fs::create_directories(fayl.parent_path());
  std::ofstream(fayl) << "#!/bin/sh\n";
  fs::permissions(fayl, bajariladi ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

TEST(TovushSozlamalari, TheDesktopsOwnToolFirstThenANeutralOne) {
  test::TempDir dir;
  const fs::path a = dir.path() / "a", b = dir.path() / "b";
  dastur(a / "pavucontrol");
  dastur(b / "gnome-control-center");
  dastur(b / "mate-volume-control", false);  // not executable: not a candidate
  fs::create_directories(b / "kcmshell6");   // a folder of the name is no program
  // Comes out as ":<a>::<b>", with an empty entry in front and one in the middle; neither may
  // yield a candidate.
  const std::string yol = ":" + a.string() + "::" + b.string();

  struct Hol {
    const char* ishStoli;
    std::vector<std::string> kutilgan;
  };
  // The desktop's tool wins over PATH order: GNOME, one name in a colon list, is served from b
  // though a comes first. KDE and MATE fall back to pavucontrol because their own tools in b do
  // not qualify.
  const std::vector<Hol> hollar = {
      {"ubuntu:GNOME", {(b / "gnome-control-center").string(), "sound"}},
      {"KDE", {(a / "pavucontrol").string(), "--tab=4"}},
      {"MATE", {(a / "pavucontrol").string(), "--tab=4"}},
      {"", {(a / "pavucontrol").string(), "--tab=4"}},
  };
  for (const Hol& h : hollar) {
    SCOPED_TRACE(h.ishStoli);
    EXPECT_EQ(tovushSozlamalariBuyrugi(yol, h.ishStoli), h.kutilgan);
  }
  EXPECT_EQ(tovushSozlamalariBuyrugi(b.string(), ""),
            (std::vector<std::string>{(b / "gnome-control-center").string(), "sound"}));
  EXPECT_EQ(tovushSozlamalariBuyrugi((dir.path() / "yoq").string(), "GNOME"), std::nullopt);
  EXPECT_EQ(tovushSozlamalariBuyrugi("", "GNOME"), std::nullopt);
}

}  // namespace
}  // namespace zarvo
