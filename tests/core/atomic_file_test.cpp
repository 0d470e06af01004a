/*
 * Checks that file writes are all or nothing: a target holds either its old content or the whole
 * new one. Each test works in a temporary folder of its own, writes or provokes a failure, then
 * reads back content, mode and error. Several also count or list the folder's entries, because a
 * forgotten temporary file would show up only there. The cases cover plain replacement, files
 * chosen by the user, files that must be new, racing writers and the removal of leftovers.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <string>
#include <thread>
#include <vector>

#include "core/atomic_file.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporaryFiles) {
  test::TempDir dir;
  auto f = dir.path() / "a.json";
  ASSERT_TRUE(writeFileAtomically(f, "eski"));
  ASSERT_TRUE(writeFileAtomically(f, "yangi matn", 0600));
  EXPECT_EQ(readWholeFile(f).value(), "yangi matn");
  struct stat st{};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  // st_mode also holds the file type, which the mask removes before comparing permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  // A single entry means the temporary files of both writes are gone.
  EXPECT_EQ(files, 1);
}

// An export over a file the user chose: its mode stays, and a link stays a link to the new text.
TEST(AtomicFile, UserFileKeepsItsModeAndLinks) {
  namespace fs = std::filesystem;
  struct Holat {
    const char* nima;
    const char* yoziladi;  // the name written to
    const char* nishon;    // where the text lands
    mode_t kutilgan;
  };
  // The existing files have modes unlike each other and unlike the 0644 passed in, so the result
  // tells whose mode was kept: writing through havola.txt must end at 0604, the mode of the file
  // behind it, while 0640 would belong to the other bor.txt.
  const Holat holatlar[] = {
      {"new file", "yangi.txt", "yangi.txt", 0644},
      {"existing file", "bor.txt", "bor.txt", 0640},
      {"link to an existing file", "havola.txt", "ichki/bor.txt", 0604},
      {"link to a link to a missing file", "havola2.txt", "ichki/yoq.txt", 0644},
  };
  for (const Holat& h : holatlar) {
    SCOPED_TRACE(h.nima);
    // A new folder for each row keeps one row's write from preparing the next one's target.
    test::TempDir dir;
    fs::create_directories(dir.path() / "ichki");
    ASSERT_TRUE(writeFileAtomically(dir.path() / "bor.txt", "eski", 0640));
    ASSERT_TRUE(writeFileAtomically(dir.path() / "ichki/bor.txt", "eski", 0604));
    fs::create_symlink("ichki/bor.txt", dir.path() / "havola.txt");
    fs::create_symlink("oraliq.txt", dir.path() / "havola2.txt");
    // An absolute target, where the other links are relative to their own folder; the chain from
    // havola2.txt thus needs both kinds resolved.
    fs::create_symlink(dir.path() / "ichki/yoq.txt", dir.path() / "oraliq.txt");
    const WriteResult yozildi = writeUserFileAtomically(dir.path() / h.yoziladi, "yangi", 0644);
    ASSERT_TRUE(yozildi) << yozildi.error().text;
    EXPECT_EQ(readWholeFile(dir.path() / h.nishon).value_or(""), "yangi");
    struct stat st{};
    // lstat does not follow links, so a link lying where the text should land would fail the
    // regular-file check.
    ASSERT_EQ(::lstat((dir.path() / h.nishon).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, h.kutilgan);
    // Renaming a temporary over the chosen name itself would have turned the link into a plain
    // file.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "havola.txt"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "havola2.txt"));
  }
}

// A named pipe, or a folder, at the chosen name (or behind a link there) stays what it is.
TEST(AtomicFile, UserFileThatIsNoRegularFileIsRefused) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  // Nobody reads from this pipe, so a writer that opened it in the ordinary blocking way would
  // hang here instead of failing.
  ASSERT_EQ(::mkfifo((dir.path() / "quvur").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "papka");
  fs::create_symlink("quvur", dir.path() / "havola");
  // Through the link, the message must name "havola", which was chosen, and not the pipe it leads
  // to.
  for (const char* nom : {"quvur", "papka", "havola"}) {
    SCOPED_TRACE(nom);
    const WriteResult yozildi = writeUserFileAtomically(dir.path() / nom, "yangi", 0644);
    ASSERT_FALSE(yozildi);
    EXPECT_EQ(yozildi.error(),
              (Error<WriteError>{WriteError::notRegular,
                                 std::string("«") + nom +
                                     "» oddiy fayl emas (quvur, qurilma yoki papka), uning oʻrniga yozilmaydi. "
                                     "Boshqa nom tanlang."}));
  }
  EXPECT_TRUE(fs::is_fifo(dir.path() / "quvur"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "papka"));
  int fayllar = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++fayllar;
  // The pipe, the folder and the link; a fourth entry would be a leftover temporary.
  EXPECT_EQ(fayllar, 3);
}

TEST(AtomicFile, FailureKeepsTheOldFile) {
  test::TempDir dir;
  // The parent folder does not exist, so the write already fails at creating its temporary file.
  auto f = dir.path() / "missing-folder" / "a.json";
  const WriteResult written = writeFileAtomically(f, "x", 0644);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, WriteError::system);
  // The text must name the failing call and its path template; the system's own wording after the
  // colon is left open.
  EXPECT_TRUE(written.error().text.starts_with("mkstemp " + (f.parent_path() / ".a.json.XXXXXX").string() + ": "))
      << written.error().text;
  EXPECT_FALSE(readWholeFile(f).has_value());
}

// The rename is the last step: when it fails (a non-empty folder holds the name), what was there
// stays as it was and the temporary beside it is gone.
TEST(AtomicFile, FailedRenameKeepsTheOldContentAndLeavesNoTemporary) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const auto f = dir.path() / "a.json";
  fs::create_directory(f);
  // Makes the folder non-empty and gives the test some old content to look for after the failure.
  ASSERT_TRUE(writeFileAtomically(f / "ichida.txt", "eski"));
  const WriteResult written = writeFileAtomically(f, "yangi", 0644);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, WriteError::system);
  EXPECT_TRUE(written.error().text.starts_with("rename " + f.string() + ": ")) << written.error().text;
  EXPECT_EQ(readWholeFile(f / "ichida.txt").value_or(""), "eski");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"a.json"});
}

// Each of 8 threads writes its own letter 10000 times over, 20 times. Which thread wins is open,
// but a mixture would show a second letter and a cut-off write a different size.
TEST(AtomicFile, ConcurrentWritersLeaveOneWholeVersion) {
  test::TempDir dir;
  auto f = dir.path() / "c.txt";
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) writeFileAtomically(f, std::string(10000, static_cast<char>('a' + t)));
    });
  for (auto& t : threads) t.join();
  auto content = readWholeFile(f).value();
  ASSERT_EQ(content.size(), 10000u);
  EXPECT_EQ(content.find_first_not_of(content[0]), std::string::npos);
}

TEST(AtomicFile, NewFileNeverReplaces) {
  test::TempDir dir;
  auto f = dir.path() / "n.wav";
  EXPECT_TRUE(writeNewFileAtomically(f, "birinchi", 0600));
  const WriteResult ikkinchi = writeNewFileAtomically(f, "ikkinchi", 0600);
  ASSERT_FALSE(ikkinchi);
  EXPECT_EQ(ikkinchi.error().kind, WriteError::exists);
  EXPECT_EQ(readWholeFile(f).value(), "birinchi");
  // A missing folder must be reported as a system error, so that callers can tell it from a name
  // already taken.
  const WriteResult papkasiz = writeNewFileAtomically(dir.path() / "no" / "n.wav", "x");
  ASSERT_FALSE(papkasiz);
  EXPECT_EQ(papkasiz.error().kind, WriteError::system);
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  // Neither the refused write nor the failed one may leave anything beside n.wav.
  EXPECT_EQ(files, 1);
}

// Only the temporary files of that very target: not its lock, not another file's, not a name
// that merely looks alike.
TEST(AtomicFile, StaleTemporariesOfTheTargetAreRemoved) {
  test::TempDir dir;
  const auto f = dir.path() / "a.json";
  ASSERT_TRUE(writeFileAtomically(f, "joriy"));
  // A leftover is a dot, the target's full name, another dot and exactly six letters or digits.
  // The first two names fit; the others miss by a four-letter or five-character ending, a seventh
  // character, another target, no leading dot, or a hyphen.
  const std::vector<std::pair<std::string, bool>> names = {
      {".a.json.Xy12Zq", true},  {".a.json.000000", true}, {".a.json.lock", false}, {".a.json.Xy12Z", false},
      {".a.json.Xy12Zq7", false}, {".b.json.Xy12Zq", false}, {"a.json.Xy12Zq", false}, {".a.json.Xy-2Zq", false},
  };
  for (const auto& [name, stale] : names) ASSERT_TRUE(writeFileAtomically(dir.path() / name, "qoldiq"));
  // The return value counts the files removed, here the two marked true.
  EXPECT_EQ(removeStaleTemporaries(f), 2);
  for (const auto& [name, stale] : names) EXPECT_EQ(std::filesystem::exists(dir.path() / name), !stale) << name;
  EXPECT_EQ(readWholeFile(f).value(), "joriy");
}

}  // namespace
}  // namespace zarvo
