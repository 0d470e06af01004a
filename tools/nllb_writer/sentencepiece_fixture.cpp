/*
 * Runs the external spm_train program on a temporary corpus and hands back the pieces it learned.
 * Data moves through files in one folder: the lines become a corpus, the child process turns it
 * into a model and a .vocab list, and that list is read back into memory. The file names are
 * fixed, so two calls must not use the same folder at once.
 */
#include "sentencepiece_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace zarvo::nllb_writer {

namespace {

// The empty list is the failure signal itself; a null error only drops the message.
std::vector<std::string> fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return {};
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::vector<std::string> train_sentencepiece(const std::string& dir,
                                             const std::vector<std::string>& lines, int vocab_size,
                                             const std::vector<std::string>& extra_flags,
                                             std::string* error) {
  const std::filesystem::path folder(dir);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(error, "cannot create " + dir + ": " + ec.message());
  const std::filesystem::path corpus = folder / "spm_corpus.txt";
  const std::filesystem::path log = folder / "spm_train.log";
  {
    std::ofstream out(corpus, std::ios::binary);
    for (const std::string& line : lines) out << line << '\n';
    if (!out.flush()) return fail(error, "cannot write " + corpus.string());
  }

  std::vector<std::string> args = {
      "spm_train",
      "--input=" + corpus.string(),
      "--model_prefix=" + (folder / "sentencepiece.bpe").string(),
      "--vocab_size=" + std::to_string(vocab_size),
      "--model_type=bpe",
      "--character_coverage=1.0",
  };
  args.insert(args.end(), extra_flags.begin(), extra_flags.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of args, so args must stay unchanged until the spawn has
  // returned.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Actions run in the order added: stdout already points at the log here, so stderr joins it
  // there.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "spm_train", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return fail(error, "cannot start spm_train");
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR means wait again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(error, "lost spm_train");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return fail(error, "spm_train failed:\n" + read_all(log));
  }
  // Reached only on success; after a failed run the corpus and log stay in the folder.
  std::filesystem::remove(corpus, ec);
  std::filesystem::remove(log, ec);

  // Each line of the .vocab file is a piece, a tab and its score.
  std::ifstream vocab(folder / "sentencepiece.bpe.vocab", std::ios::binary);
  std::vector<std::string> pieces;
  // A line "ab", tab, "-3" gives "ab"; a line without a tab is kept whole.
  for (std::string line; std::getline(vocab, line);) pieces.push_back(line.substr(0, line.find('\t')));
  std::filesystem::remove(folder / "sentencepiece.bpe.vocab", ec);
  // Also catches a .vocab file that could not be opened, which reads as zero pieces.
  if (static_cast<int>(pieces.size()) != vocab_size) return fail(error, "unexpected spm_train vocabulary");
  return pieces;
}

}  // namespace zarvo::nllb_writer
