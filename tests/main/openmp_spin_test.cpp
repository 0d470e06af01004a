// The spin bound's re-execution, seen from outside: this test program is started again as the probe
// below, plainly, through the dynamic loader and under valgrind, and the probe prints what libgomp
// found at its start and what the call left in the environment.
#include "main/openmp_spin.h"

#include <gtest/gtest.h>
#include <link.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace zarvo {
namespace {

constexpr const char* kProbe = "OpenMpSpin.DISABLED_Probe";

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "unset";
}

// Started by the tests below, never on its own. PROBE_EXEC_FAILS=1 makes the re-execution fail:
// a stack limit of 1 MiB allows 256 KiB of arguments, and the probe adds 512 KiB.
TEST(OpenMpSpin, DISABLED_Probe) {
  std::printf("start GOMP_SPINCOUNT=%s\n", env("GOMP_SPINCOUNT").c_str());
  std::fflush(stdout);
  std::vector<std::string> args = ::testing::internal::GetArgvs();
  if (std::getenv("PROBE_EXEC_FAILS")) {
    const rlimit stack{1 << 20, 1 << 20};
    ASSERT_EQ(setrlimit(RLIMIT_STACK, &stack), 0);
    args.push_back(std::string(512 << 10, 'x'));
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto note = boundOpenMpSpinning(argv.data());
  std::printf("note %s; GOMP_SPINCOUNT=%s; own=%s\n", note ? note->c_str() : "none", env("GOMP_SPINCOUNT").c_str(),
              env("ZARVO_OWN_GOMP_SPINCOUNT").c_str());
  std::fflush(stdout);
}

// The dynamic loader named in this program's headers.
std::string dynamicLoader() {
  std::string loader;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type == PT_INTERP) {
            *static_cast<std::string*>(out) = reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
          }
        }
        return 1;  // the first object is the program
      },
      &loader);
  return loader;
}

std::string self() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

// The probe's lines ("start ..." and "note ..."), started as `prefix` + this program, with this
// environment less the OpenMP settings and plus `extra`.
std::vector<std::string> probe(std::vector<std::string> prefix, const std::vector<std::string>& extra) {
  std::vector<std::string> args = std::move(prefix);
  args.insert(args.end(), {self(), std::string("--gtest_filter=") + kProbe, "--gtest_also_run_disabled_tests"});
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("GOMP_SPINCOUNT=", 0) != 0 && v.rfind("OMP_WAIT_POLICY=", 0) != 0) envs.push_back(v);
  }
  envs.insert(envs.end(), extra.begin(), extra.end());
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  for (auto& e : envs) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  int out[2];
  EXPECT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t child = -1;
  const int rc = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; rc == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  if (rc == 0) waitpid(child, nullptr, 0);
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    if (line.rfind("start ", 0) == 0 || line.rfind("note ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

const std::string kBound = std::string("GOMP_SPINCOUNT=") + kOpenMpSpinCount;

// Once re-executed with the bound, which the new copy takes out of the environment its children
// get; not at all where the user's setting is, which stays.
TEST(OpenMpSpin, ReExecutesOnceWithTheBoundAndKeepsItFromChildren) {
  EXPECT_EQ(probe({}, {}), (std::vector<std::string>{"start GOMP_SPINCOUNT=unset", "start " + kBound,
                                                     "note none; GOMP_SPINCOUNT=unset; own=unset"}));
  EXPECT_EQ(probe({}, {"GOMP_SPINCOUNT=123"}),
            (std::vector<std::string>{"start GOMP_SPINCOUNT=123", "note none; GOMP_SPINCOUNT=123; own=unset"}));
  EXPECT_EQ(probe({}, {"OMP_WAIT_POLICY=passive"}),
            (std::vector<std::string>{"start GOMP_SPINCOUNT=unset", "note none; GOMP_SPINCOUNT=unset; own=unset"}));
}

// Where the bound cannot be set, the program runs on as it started, with one line saying why.
void expectRunsOnWithANote(const std::vector<std::string>& lines, const std::string& why) {
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "start GOMP_SPINCOUNT=unset");
  EXPECT_EQ(lines[1].rfind("note OpenMP: " + kBound + " qoʻyilmadi (" + why, 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("; GOMP_SPINCOUNT=unset; own=unset"), std::string::npos) << lines[1];
}

TEST(OpenMpSpin, StartedThroughTheDynamicLoaderItRunsWithoutReExecuting) {
  const std::string loader = dynamicLoader();
  ASSERT_FALSE(loader.empty());
  expectRunsOnWithANote(probe({loader}, {}), "/proc/self/exe dasturning oʻzi emas");
}

TEST(OpenMpSpin, AFailedReExecutionIsReportedAndUndone) {
  expectRunsOnWithANote(probe({}, {"PROBE_EXEC_FAILS=1"}), "qayta ishga tushirib boʻlmadi");
}

TEST(OpenMpSpin, UnderValgrindItRunsWithoutReExecuting) {
#ifdef ZARVO_SANITIZED
  GTEST_SKIP() << "a program built with AddressSanitizer does not start under valgrind";
#endif
  if (system("command -v valgrind >/dev/null 2>&1") != 0) GTEST_SKIP() << "valgrind is not installed";
  expectRunsOnWithANote(probe({"valgrind", "-q"}, {}), "/proc/self/exe dasturning oʻzi emas");
}

}  // namespace
}  // namespace zarvo
