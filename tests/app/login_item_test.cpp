#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/login_item.h"
#include "core/atomic_file.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "support/log_oku.h"
#include "support/qobiq.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

using Path = std::filesystem::path;

// The members are built in the order they are declared: dir has to come first, since the paths
// below it are made from it, and item last.
class LoginItemTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  // SetUp does not create this folder, so set(true) has to make it, and a test that writes the
  // entry by hand calls makeFolders first.
  Path fayl = dir.path() / "config" / "autostart" / "com.rurizide.dictation.autostart.desktop";
  // The space and the percent sign send the fixture's entries through the quoting too: the value
  // holds "Zarvo 100%%" inside double quotes.
  Path dastur = dir.path() / "opt" / "Zarvo 100%" / "zarvo";
  LoginItem item{fayl, dastur};

  void SetUp() override {
    makeFolders(dastur.parent_path());
    ASSERT_TRUE(writeFileAtomically(dastur, "", 0755));
  }
  std::string bytes() const { return readWholeFile(fayl).value_or("<yoʻq>"); }
  // Tells a rewrite from no write at all: a replacement renamed into place is another file with
  // another inode number, even when its bytes are the same. 0 means there is no file to stat.
  ino_t inode() const {
    struct stat st{};
    return ::stat(fayl.c_str(), &st) == 0 ? st.st_ino : 0;
  }
};

TEST(LoginItemExec, QuotingByDesktopEntryRules) {
  // Two layers of escaping add up here. Quoting turns $ into \$, and the entry's string rules then
  // double that backslash, giving \\$; a single backslash in the path grows to two and then to
  // four. A percent sign is doubled because a single one would begin a field code.
  const std::vector<std::pair<std::string, std::string>> table = {
      {"/usr/bin/zarvo", R"("/usr/bin/zarvo" --autostart)"},
      {"/opt/Zarvo App/zarvo", R"("/opt/Zarvo App/zarvo" --autostart)"},
      {"/opt/100%/zarvo", R"("/opt/100%%/zarvo" --autostart)"},
      {"/opt/$a \"b\" `c`/zarvo", R"("/opt/\\$a \\"b\\" \\`c\\`/zarvo" --autostart)"},
      {"/opt/a\\b/zarvo", R"("/opt/a\\\\b/zarvo" --autostart)"},
  };
  for (auto& [path, exec] : table) {
    EXPECT_EQ(LoginItem::execQiymati(path), exec) << path;
    EXPECT_EQ(LoginItem::execDasturi(exec), path) << exec;
  }
  // Without quotes the program ends at the first space. An unclosed quote or a blank value gives
  // no program.
  EXPECT_EQ(LoginItem::execDasturi("/usr/bin/zarvo --autostart"), "/usr/bin/zarvo");
  EXPECT_FALSE(LoginItem::execDasturi("\"/usr/bin/zarvo --autostart"));
  EXPECT_FALSE(LoginItem::execDasturi("  "));
}

TEST_F(LoginItemTest, OnAndOffEachTwice) {
  EXPECT_FALSE(item.isEnabled());
  EXPECT_TRUE(item.set(false));
  EXPECT_FALSE(std::filesystem::exists(fayl));

  ASSERT_TRUE(item.set(true));
  EXPECT_TRUE(item.isEnabled());
  EXPECT_EQ(bytes(), "[Desktop Entry]\nType=Application\nName=Zarvo\nExec=" + LoginItem::execQiymati(dastur) +
                         "\nIcon=zarvo\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
  // The validator's error stream is merged into its output, so the empty string also rules out
  // warnings that leave the exit code at 0.
  EXPECT_EQ(test::qobiq("desktop-file-validate '" + fayl.string() + "' 2>&1"), (std::pair<std::string, int>{"", 0}));
  const ino_t first = inode();
  ASSERT_TRUE(item.set(true));
  EXPECT_EQ(inode(), first) << "an entry that is on is not rewritten";

  ASSERT_TRUE(item.set(false));
  EXPECT_FALSE(item.isEnabled());
  EXPECT_FALSE(std::filesystem::exists(fayl));
  EXPECT_TRUE(item.set(false));
}

TEST_F(LoginItemTest, EntriesSwitchedOffOrForAnotherProgramCountAsOff) {
  const std::string exec = "Exec=" + LoginItem::execQiymati(dastur) + "\n";
  // The first two name the right program and are off by their switch alone, the second with spaces
  // around the equals sign. The last has the right Exec line under the wrong group.
  const std::vector<std::string> off = {
      "[Desktop Entry]\nType=Application\n" + exec + "Hidden=true\n",
      "[Desktop Entry]\n" + exec + "X-GNOME-Autostart-enabled = false\n",
      "[Desktop Entry]\nExec=/usr/bin/boshqa --autostart\n",
      "[Other Group]\n" + exec,
  };
  for (const auto& content : off) {
    SCOPED_TRACE(content);
    makeFolders(fayl.parent_path());
    ASSERT_TRUE(writeFileAtomically(fayl, content));
    EXPECT_FALSE(item.isEnabled());
    // Switching off what already counts as off must leave the file's bytes alone, even when the
    // entry belongs to another program; switching on then takes the file over.
    EXPECT_TRUE(item.set(false));
    EXPECT_EQ(bytes(), content);
    ASSERT_TRUE(item.set(true));
    EXPECT_TRUE(item.isEnabled());
  }
  makeFolders(fayl.parent_path());
  ASSERT_TRUE(writeFileAtomically(fayl, "# hand-made\n[Desktop Entry]\n" + exec + "Hidden=false\n"));
  EXPECT_TRUE(item.isEnabled());
}

// Each failure comes back with its kind and the text the log line carries.
TEST_F(LoginItemTest, FailuresGiveTheirKindAndALogLine) {
  struct Holat {
    const char* nima;
    Path yoziladi;  // a file made here, or a folder where the entry belongs
    LoginItemError tur;
    std::string matnBoshi;
  };
  // The first case puts a plain file at the autostart path, so the folder cannot be made. The
  // second puts a file below the entry's own path, which makes that path a non-empty folder that a
  // rename cannot replace.
  const Holat holatlar[] = {
      {"a file where the folder belongs", fayl.parent_path(), LoginItemError::folder,
       "papka yaratilmadi: " + fayl.parent_path().string()},
      {"a folder where the entry belongs", fayl / "ichki", LoginItemError::write, "rename " + fayl.string() + ": "},
  };
  for (const Holat& h : holatlar) {
    SCOPED_TRACE(h.nima);
    // Clears the previous case: the first leaves a plain file where the second needs a folder.
    std::filesystem::remove_all(fayl.parent_path());
    makeFolders(h.yoziladi.parent_path());
    ASSERT_TRUE(writeFileAtomically(h.yoziladi, "to'sqinlik"));
    const LoginItem::Natija natija = item.set(true);
    ASSERT_FALSE(natija);
    EXPECT_EQ(natija.error().kind, h.tur);
    EXPECT_TRUE(natija.error().text.starts_with(h.matnBoshi)) << natija.error().text;
    EXPECT_FALSE(item.isEnabled());
    EXPECT_NE(test::logMatni().find("login item xato: " + natija.error().text), std::string::npos);
  }
}

TEST_F(LoginItemTest, MovedProgramIsFollowedAtLaunch) {
  // Nothing exists at the old path, as after a move; the entry is on for old but off for item,
  // whose program differs.
  LoginItem old(fayl, dir.path() / "old" / "zarvo");
  ASSERT_TRUE(old.set(true));
  EXPECT_FALSE(item.isEnabled());
  item.eskiRoyxatdanKochir();
  EXPECT_TRUE(item.isEnabled());

  // An entry that is switched off, or missing, stays as it is.
  const std::string hidden = bytes() + "Hidden=true\n";
  ASSERT_TRUE(writeFileAtomically(fayl, hidden));
  LoginItem(fayl, dir.path() / "new" / "zarvo").eskiRoyxatdanKochir();
  EXPECT_EQ(bytes(), hidden);
  std::filesystem::remove(fayl);
  item.eskiRoyxatdanKochir();
  EXPECT_FALSE(std::filesystem::exists(fayl));
}

TEST(LoginItemJoriy, TheApplicationsEntry) {
  const LoginItem joriy = LoginItem::joriy();
  EXPECT_EQ(Yollar::autostart().filename(), "com.rurizide.dictation.autostart.desktop");
  EXPECT_EQ(Yollar::autostart().parent_path().filename(), "autostart");
  ASSERT_TRUE(joriy.set(true));
  const std::string text = readWholeFile(Yollar::autostart()).value();
  EXPECT_NE(text.find(LoginItem::execQiymati(std::filesystem::read_symlink("/proc/self/exe"))), std::string::npos);
  EXPECT_TRUE(joriy.set(false));
}

TEST(LoginItemJoriy, AnUpdatableCopyIsEnteredThroughItsCurrentLink) {
  test::TempDir dir;
  const Path ildiz = dir.path() / "lib" / "zarvo";
  makeFolders(ildiz / "1.2.0" / "bin");
  ASSERT_TRUE(writeFileAtomically(ildiz / "1.2.0" / "bin" / "zarvo", "", 0755));
  // The link's target is relative, so it resolves inside ildiz.
  std::filesystem::create_directory_symlink("1.2.0", ildiz / "current");
  // Stands in for /proc/self/exe, which names the version's own file.
  const Path exe = dir.path() / "exe";
  std::filesystem::create_symlink(ildiz / "1.2.0" / "bin" / "zarvo", exe);

  ASSERT_TRUE(LoginItem::joriy(exe).set(true));
  const std::string text = readWholeFile(Yollar::autostart()).value();
  // Only the root is made canonical, in case the temporary folder is reached through a link.
  // Resolving the whole path would turn "current" back into "1.2.0", and the entry would no longer
  // follow the link.
  EXPECT_NE(text.find(LoginItem::execQiymati(std::filesystem::canonical(ildiz) / "current" / "bin" / "zarvo")),
            std::string::npos)
      << text;
  EXPECT_TRUE(LoginItem::joriy(exe).set(false));
}

TEST(LoginItemJoriy, OnlyACopyOutsideABuildFolderCountsAsInstalled) {
  test::TempDir dir;
  auto dastur = [&](const Path& papka) {
    makeFolders(papka / "bin");
    EXPECT_TRUE(writeFileAtomically(papka / "bin" / "zarvo", "", 0755));
    return papka / "bin" / "zarvo";
  };
  const Path yigish = dastur(dir.path() / "build");
  // The mark of a build folder is this file, one level above bin.
  ASSERT_TRUE(writeFileAtomically(dir.path() / "build" / "CMakeCache.txt", "# CMake\n"));
  const Path ornatilgan = dastur(dir.path() / "usr");
  const Path havola = dir.path() / "exe";
  std::filesystem::create_symlink(yigish, havola);

  EXPECT_TRUE(LoginItem::yigishdanmi(yigish));
  EXPECT_TRUE(LoginItem::yigishdanmi(havola));  // as /proc/self/exe names it
  EXPECT_FALSE(LoginItem::yigishdanmi(ornatilgan));
  // A path with nothing behind it does not count as a build.
  EXPECT_FALSE(LoginItem::yigishdanmi(dir.path() / "yoq" / "bin" / "zarvo"));
  // This test runs from the build folder, as scripts/run's copy does.
  EXPECT_TRUE(LoginItem::yigishdanmi());
}

}  // namespace
}  // namespace zarvo
