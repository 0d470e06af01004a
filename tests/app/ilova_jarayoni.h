// Running the application as a separate process for end-to-end tests and the bench: a private
// runtime folder, the X platform, statistics kept on the loopback interface, and helpers that wait for log lines and read the names of the X server's windows.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/log_oku.h"
#include "support/temp_home.h"

namespace zarvo::test {

// The environment of one application run: a fresh home (TempHome), a private XDG_RUNTIME_DIR, Qt on
// the X server of $DISPLAY, and HTTPS through a proxy address on 127.0.0.1 where nothing listens, so
// statistics posts never leave the machine. Also stores the settings a run starts with: onboarding
// done, no statistics ping due, and the given microphone (none: the default input).
class IlovaMuhiti {
 public:
  explicit IlovaMuhiti(const std::string& mikrofon = "");

 private:
  TempHome home_;
  TempDir ishVaqti_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// A pipe source of its own on the test sound server, fed through the FIFO at fifo with raw 16 kHz
// mono float32le samples; unloaded at the end of scope.
class PipeManba {
 public:
  explicit PipeManba(const std::string& fifo);
  ~PipeManba();
  PipeManba(const PipeManba&) = delete;
  PipeManba& operator=(const PipeManba&) = delete;
  const std::string& nom() const { return nom_; }
  bool yuklandi() const { return !modul_.empty(); }

 private:
  std::string nom_;
  std::string modul_;
};

// A child process; SIGTERM and a wait at the end of scope (SIGKILL if it does not end).
class IlovaJarayoni {
 public:
  IlovaJarayoni(const std::string& dastur, const std::vector<std::string>& args);
  ~IlovaJarayoni();
  IlovaJarayoni(const IlovaJarayoni&) = delete;
  IlovaJarayoni& operator=(const IlovaJarayoni&) = delete;
  pid_t pid() const { return pid_; }
  // Whether it still runs.
  bool tirikmi();

 private:
  pid_t pid_ = -1;
};

// Waits until the log holds text; false on time-out.
bool logdaKut(const std::string& text, double soniya = 20);
// The UTF-8 titles of the X server's visible top-level windows.
std::vector<std::string> oynaNomlari();
// Ctrl+Alt+D through XTEST.
void hotkeyBos();

}  // namespace zarvo::test
