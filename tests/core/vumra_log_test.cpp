/*
 * Checks the log from a single entry's form up to rotation under load. VumraLog::write sends an
 * entry both to stderr, after "[vumra] ", and to the file, after a UTC time, so tests that write
 * take stderr over, to compare it or to keep it quiet. A TempHome comes before the first write and
 * gives the log a folder of its own. Rotation tests first lay out files of chosen sizes, then let
 * a write set the rotation off. The LogSiyosati tests check the rules alone, without a file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/atomic_file.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "support/stderr_capture.h"
#include "support/temp_home.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Splits at newlines only, so an entry that let a raw newline through would show up as one line
// too many. A file that cannot be opened gives an empty list.
std::vector<std::string> lines(const fs::path& p) {
  std::vector<std::string> out;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(VumraLog, WritesLiteralEntriesWithUtcTimeToAPrivateFile) {
  test::TempHome home;
  test::StderrCapture err;
  // Holds printf's own marks: they must come out unchanged, which they would not if the message
  // were used as a format.
  VumraLog::write("100% %s %n tayyor");
  VumraLog::write("ikki\nqator");
  EXPECT_EQ(err.finish(), "[vumra] 100% %s %n tayyor\n[vumra] ikki\\nqator\n");

  auto file = home.state() / "Zarvo" / "Zarvo.log";
  auto l = lines(file);
  ASSERT_EQ(l.size(), 2u);
  std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 100% %s %n tayyor)");
  EXPECT_TRUE(std::regex_match(l[0], stamp)) << l[0];
  // The time takes 24 characters and a space follows, so the message starts at 25.
  EXPECT_EQ(l[1].substr(25), "ikki\\nqator");
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The file is given once: a later change of the environment does not move the log.
TEST(VumraLog, KeepsTheFileItWasGiven) {
  test::TempHome home;
  // Asked for before XDG_STATE_HOME changes below, so it is the path the log must keep to.
  const fs::path file = VumraLog::fayl();
  test::TempDir other;
  test::ScopedEnv state("XDG_STATE_HOME", other.path().string());
  test::StderrCapture quiet;
  VumraLog::write("berilgan faylga");
  quiet.finish();
  EXPECT_EQ(lines(file).size(), 1u);
  EXPECT_TRUE(fs::is_empty(other.path()));
}

// A log folder removed while the program runs is made again by the next entry, with the mode
// the start-up's folder gets, and the entry lands in the file.
TEST(VumraLog, MakesItsFolderAgainWhenItWasRemoved) {
  test::TempHome home;
  const fs::path file = VumraLog::fayl();
  struct stat before{};
  // The mode is taken from the folder as it was, not written here as a number, so the test does
  // not depend on the umask.
  ASSERT_EQ(::stat(file.parent_path().c_str(), &before), 0);
  fs::remove_all(file.parent_path());
  test::StderrCapture quiet;
  VumraLog::write("papka yana");
  quiet.finish();
  const auto l = lines(file);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].substr(25), "papka yana");
  struct stat after{};
  ASSERT_EQ(::stat(file.parent_path().c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
}

// Messages carry outside text (a file name, a provider's words): an entry stays one readable
// line, whatever that text holds, and plain text is written as it is.
TEST(VumraLog, EscapesWhatWouldBreakOrReorderTheLine) {
  test::TempHome home;
  test::StderrCapture err;
  // In turn: a newline followed by a false time, which would read as a second entry; control
  // characters, with the length given because the text holds a NUL; marks that turn the writing
  // direction or separate lines; bytes that are not UTF-8, escaped one by one. The last must pass
  // unchanged, its backslash, no-break space and emoji included.
  const std::pair<std::string, std::string> cases[] = {
      {"fayl: a.mp3\n2026-01-01T00:00:00.000Z yangilanish: 9.9.9 oʻrnatildi",
       "fayl: a.mp3\\n2026-01-01T00:00:00.000Z yangilanish: 9.9.9 oʻrnatildi"},
      {std::string("\r\t\x1b[2J\0\x7f", 8), "\\r\\t\\x1B[2J\\x00\\x7F"},
      {"\u202Egnp.exe \u2066\u2028\u0085", "\\u202Egnp.exe \\u2066\\u2028\\u0085"},
      {"a\xFF\xC0\xAF" "b", "a\\xFF\\xC0\\xAFb"},
      {"oʻzbek «matn» C:\\yo\u02BBl \u00A0 \U0001F600", "oʻzbek «matn» C:\\yo\u02BBl \u00A0 \U0001F600"},
  };
  std::string kutilgan;
  for (const auto& [kirish, chiqish] : cases) {
    VumraLog::write(kirish);
    kutilgan += "[vumra] " + chiqish + "\n";
  }
  EXPECT_EQ(err.finish(), kutilgan);
  const auto l = lines(Yollar::log());
  ASSERT_EQ(l.size(), std::size(cases));
  for (std::size_t i = 0; i < l.size(); ++i) EXPECT_EQ(l[i].substr(25), cases[i].second);
}

TEST(VumraLog, IsoTimeHasMillisecondsInUtc) {
  EXPECT_EQ(VumraLog::isoVaqt(1772352930.25), "2026-03-01T08:15:30.250Z");
  // Milliseconds are cut, not rounded: 0.9996 s stays at .999, where rounding would carry into the
  // next second.
  EXPECT_EQ(VumraLog::isoVaqt(0.9996), "1970-01-01T00:00:00.999Z");
}

TEST(VumraLog, RotatesOnlyAboveTheLimit) {
  test::TempHome home;
  auto file = Yollar::log();
  auto dir = file.parent_path();
  test::StderrCapture quiet;

  // Exactly at the limit is not above it, so the entry is added to this file. The size is judged
  // before the entry goes in, which is why the file may end up larger than the limit.
  ASSERT_TRUE(writeFileAtomically(file, std::string(LogSiyosati::chegaraBayt, 'a')));
  VumraLog::write("chegarada");
  EXPECT_FALSE(fs::exists(dir / "Zarvo.1.log"));
  EXPECT_GT(fs::file_size(file), static_cast<uintmax_t>(LogSiyosati::chegaraBayt));

  // One byte over sets the whole chain off: "birinchi" moves from the first copy to the second,
  // the log becomes the first, and "ikkinchi" is lost.
  ASSERT_TRUE(writeFileAtomically(file, std::string(LogSiyosati::chegaraBayt + 1, 'b')));
  ASSERT_TRUE(writeFileAtomically(dir / "Zarvo.1.log", "birinchi"));
  ASSERT_TRUE(writeFileAtomically(dir / "Zarvo.2.log", "ikkinchi"));
  VumraLog::write("yangi");
  auto l = lines(file);
  // Rotation comes before the write, so the new file holds the new entry alone.
  ASSERT_EQ(l.size(), 1u);
  EXPECT_NE(l[0].find(" yangi"), std::string::npos);
  EXPECT_EQ(fs::file_size(dir / "Zarvo.1.log"), static_cast<uintmax_t>(LogSiyosati::chegaraBayt + 1));
  EXPECT_EQ(readWholeFile(dir / "Zarvo.2.log").value(), "birinchi");
  quiet.finish();
}

TEST(VumraLog, RotationWithoutANewerCopyDropsTheOldest) {
  test::TempHome home;
  auto file = Yollar::log();
  auto dir = file.parent_path();
  ASSERT_TRUE(writeFileAtomically(file, std::string(LogSiyosati::chegaraBayt + 1, 'c')));
  // There is no Zarvo.1.log to move over this one, yet it must go: otherwise it would stand next
  // to a first copy with a generation missing between them.
  ASSERT_TRUE(writeFileAtomically(dir / "Zarvo.2.log", "eng eski"));
  test::StderrCapture quiet;
  VumraLog::write("x");
  quiet.finish();
  EXPECT_EQ(fs::file_size(dir / "Zarvo.1.log"), static_cast<uintmax_t>(LogSiyosati::chegaraBayt + 1));
  EXPECT_FALSE(fs::exists(dir / "Zarvo.2.log"));
}

// Processes that find the log over its limit at the same moment rotate it once between them: the
// generation they found becomes Zarvo.1.log whole, the one before it Zarvo.2.log, and every entry
// is in the new file.
TEST(VumraLog, ProcessesRotatingAtOnceKeepEveryGenerationWhole) {
  test::TempHome home;
  const auto file = Yollar::log();
  const auto dir = file.parent_path();
  // Whether the processes really meet at the rotation is a matter of timing, so it is tried many
  // times.
  constexpr int kProcesses = 4, kRounds = 25;
  const std::string older = "oldingi avlod\n", full(LogSiyosati::chegaraBayt + 1, 'f');
  for (int round = 0; round < kRounds; ++round) {
    // Shows a double rotation: a second one would push this text out of Zarvo.2.log and leave a
    // few entries in Zarvo.1.log instead of the full file.
    ASSERT_TRUE(writeFileAtomically(dir / "Zarvo.1.log", older));
    ASSERT_TRUE(writeFileAtomically(file, full));
    // A starting gate: the children wait in read until no write end is open, and the parent closes
    // the last one after all are forked. Each child closes its own copy first, or it would keep
    // itself waiting.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
      pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(start[1]);
        char c;
        [[maybe_unused]] auto n = ::read(start[0], &c, 1);  // returns once the parent closes its end
        ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
        // The child leaves by _exit right after this, so it neither goes on with the parent's test
        // nor destroys the objects it inherited.
        VumraLog::write("jarayon " + std::to_string(p));
        ::_exit(0);
      }
      children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    // All children must have ended before the files are read, or an entry could still be on its
    // way.
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Compared whole but not printed: the generation is a mebibyte.
    const std::string first = readWholeFile(dir / "Zarvo.1.log").value_or("");
    const auto second = readWholeFile(dir / "Zarvo.2.log");
    ASSERT_TRUE(first == full) << "round " << round << ": Zarvo.1.log has " << first.size() << " bytes";
    ASSERT_EQ(second, older) << "round " << round;
    ASSERT_EQ(lines(file).size(), static_cast<std::size_t>(kProcesses)) << "round " << round;
  }
}

TEST(VumraLog, ManyThreadsWriteWholeLinesAndLoseNone) {
  test::TempHome home;
  // 2400 entries of roughly 243 bytes come to about 583 kB, which stays under the limit. Larger
  // numbers could bring on a rotation, and the entries would no longer all be in the one file read
  // below.
  constexpr int kThreads = 8, kLines = 300;
  test::StderrCapture quiet;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        VumraLog::write("oqim " + std::to_string(t) + " qator " + std::to_string(i) + " " + std::string(200, 'z'));
    });
  for (auto& th : threads) th.join();
  quiet.finish();

  // The whole line has to match, so two entries mixed into each other fail here.
  std::regex entry(R"(\S+Z oqim (\d+) qator (\d+) z{200})");
  // The number each thread's next line must have, 0 for a thread not yet seen. A lost, repeated or
  // swapped line breaks the equality.
  std::map<int, int> next;
  std::string previousStamp;
  for (const auto& l : lines(Yollar::log())) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, entry)) << l;
    int t = std::stoi(m[1]), i = std::stoi(m[2]);
    EXPECT_EQ(next[t], i) << "thread " << t << " out of order";
    next[t] = i + 1;
    // Times have a fixed width, so comparing them as text compares them in time. Equal ones are
    // allowed, since many entries fall in one millisecond.
    EXPECT_LE(previousStamp, l.substr(0, 24));
    previousStamp = l.substr(0, 24);
  }
  // Finds lines missing at a thread's end, which the loop above cannot notice.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines);
}

TEST(LogSiyosati, RotationPlan) {
  auto plan = LogSiyosati::aylantirishRejasi("/l/Zarvo.log");
  ASSERT_EQ(plan.size(), 2u);
  // The order matters: the first copy moves on before the log takes its name, or the log would
  // overwrite it.
  EXPECT_EQ(plan[0], std::make_pair(fs::path("/l/Zarvo.1.log"), fs::path("/l/Zarvo.2.log")));
  EXPECT_EQ(plan[1], std::make_pair(fs::path("/l/Zarvo.log"), fs::path("/l/Zarvo.1.log")));
}

TEST(LogSiyosati, DiagnosticWindow) {
  const double now = 1'800'000'000;
  struct Case {
    std::optional<double> tugash;
    bool on;
  };
  // The end must lie after now and at most 86,400 s ahead: now itself is off, the full day is
  // still on, half a second more is off.
  const Case cases[] = {{std::nullopt, false},   {now, false},           {now + 86'400, true},
                        {now + 86'400.5, false}, {now - 10, false},      {now + 1, true}};
  for (const auto& c : cases) EXPECT_EQ(LogSiyosati::diagnostikaFaolmi(c.tugash, now), c.on) << c.tugash.value_or(-1);
}

TEST(LogSiyosati, TextEntryCountsUserPerceivedCharacters) {
  EXPECT_EQ(LogSiyosati::matnYozuvi("salom", true), "'salom' len=5");
  EXPECT_EQ(LogSiyosati::matnYozuvi("salom", false), "len=5 (matn yozilmaydi)");
  EXPECT_EQ(LogSiyosati::matnYozuvi("", false), "len=0 (matn yozilmaydi)");
  // Three bytes and two code points, an e and a combining accent, count as one character. The oʻ
  // below counts as two, since its second sign is a letter of its own.
  EXPECT_EQ(LogSiyosati::matnYozuvi("e\xCC\x81", false), "len=1 (matn yozilmaydi)");
  EXPECT_EQ(LogSiyosati::matnYozuvi("oʻ", true), "'oʻ' len=2");
}

}  // namespace
}  // namespace zarvo
