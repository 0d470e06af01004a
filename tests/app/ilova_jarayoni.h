// Running the application as a separate process for end-to-end tests and the bench: a private
// runtime folder, the X platform, statistics kept on the loopback interface, and helpers that wait
// for log lines, find the X server's windows by title, press keys and click in them, and save
// screenshots of them under the build's artefacts folder.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/log_oku.h"
#include "support/temp_home.h"

class QImage;

namespace zarvo::test {

// The environment of one application run: a fresh home (TempHome), a private XDG_RUNTIME_DIR, Qt on
// the X server of $DISPLAY, and HTTPS through a proxy address on 127.0.0.1 where nothing listens, so
// statistics posts never leave the machine. Also stores the settings a run starts with: onboarding
// done, no statistics ping due, and the given microphone (none: the default input); and puts the
// pointer out of the way (kursorniChetga).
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

// A child process; SIGTERM and a wait at the end of scope (SIGKILL if it does not end). In a
// sanitizer build the child writes its sanitizer reports into a folder of this object's (unless the
// test names its own log_path), and the end of scope fails the running test with any report there:
// a leak or a fault of the application at quit is not lost because the test looked elsewhere.
class IlovaJarayoni {
 public:
  IlovaJarayoni(const std::string& dastur, const std::vector<std::string>& args);
  ~IlovaJarayoni();
  IlovaJarayoni(const IlovaJarayoni&) = delete;
  IlovaJarayoni& operator=(const IlovaJarayoni&) = delete;
  pid_t pid() const { return pid_; }
  // Whether it still runs.
  bool tirikmi();
  // Waits up to soniya for it to end; its exit status (128 + the signal when a signal ended it), or
  // none while it still runs or when it never started.
  std::optional<int> tugashiniKut(double soniya = 20);

 private:
  pid_t pid_ = -1;
  std::optional<int> holat_;
  std::optional<TempDir> hisobotlar_;
};

// Waits until the log holds text; false on time-out.
bool logdaKut(const std::string& text, double soniya = 20);
// The UTF-8 titles of the X server's visible top-level windows.
std::vector<std::string> oynaNomlari();
// Ctrl+Alt+D through XTEST.
void hotkeyBos();

// A visible top-level window of the X server, found by its UTF-8 title; the position is on the
// screen, the size that of its content (the test server has no window manager: no frames).
struct XOyna {
  unsigned long id = 0;
  int x = 0, y = 0, eni = 0, boyi = 0;
};
std::optional<XOyna> oynaniTop(const std::string& nom);
// Waits until a window of that title is shown (or, with korinsin false, until none is).
bool oynaniKut(const std::string& nom, bool korinsin = true, double soniya = 20);
// The titled window once its size has held for half a second (a sheet grows when answers arrive);
// none when it is not shown or keeps changing for soniya.
std::optional<XOyna> tinchOyna(const std::string& nom, double soniya = 10);
// The window that has the keyboard focus (0 when none).
unsigned long fokusdagiOyna();
// Waits until the titled window has the keyboard focus; false on time-out. Keys pressed after it
// reach that window: the X server queues them behind the focus change.
bool fokusda(const std::string& nom, double soniya = 10);
// Keys pressed in order and released in reverse through XTEST, e.g. {XK_Control_L, XK_2}.
void tugmalarBos(const std::vector<unsigned long>& keysyms);
// A left click at (x, y) inside the titled window; false when there is no such window.
bool oynadaBos(const std::string& nom, int x, int y);
// Turns the mouse wheel qadam steps down (up when negative) with the pointer at (x, y) inside the
// titled window; false when there is no such window.
bool oynadaAylantir(const std::string& nom, int x, int y, int qadam);
// A left click at the screen point (x, y); false without an X server.
bool ekrandaBos(int x, int y);
// Moves the pointer to the screen's top-left corner, which no window of these runs covers: a hover
// an earlier run's click left behind does not show in this run's pictures. Nothing without an X
// server.
void kursorniChetga();
// Waits until a popup (a window the window manager does not frame, as a menu) of that title is
// shown; false on time-out.
bool popupniKut(const std::string& nom, double soniya = 10);
// Opens the settings sheet with the gear at the right end of the main window's toolbar, pressed
// until the sheet shows (the first click may come before the window takes clicks); false when it
// does not within soniya.
bool sozlamalarniOch(double soniya = 20);
// Asks the titled window to close, as a window manager's close button does.
bool oynaniYop(const std::string& nom);
// The folder the screenshots go to: <build>/artefacts, created when missing.
std::filesystem::path artefaktlar();
// Saves the titled window's content as artefaktlar()/fayl (a PNG) and gives the path; none when no
// such window is shown or its pixels cannot be read.
std::optional<std::filesystem::path> ekranRasmi(const std::string& nom, const std::string& fayl);
// As ekranRasmi, once the window's paint has settled: two reads 0.1 s apart give the same pixels,
// not all of one colour (a window not painted yet), and, with farqli (an earlier screenshot), they
// differ from it, so a picture taken after a key press shows what the press changed. None when that
// does not happen within soniya.
std::optional<std::filesystem::path> tinchRasm(const std::string& nom, const std::string& fayl,
                                               const std::optional<std::filesystem::path>& farqli = std::nullopt,
                                               double soniya = 10);
// As tinchRasm, once the settled picture also meets shart (given the window's pixels): a test that
// measures a picture waits for one that shows what it measures, as a page a key press opens. None
// when that does not happen within soniya.
std::optional<std::filesystem::path> rasmniKut(const std::string& nom, const std::string& fayl,
                                               const std::function<bool(const QImage&)>& shart,
                                               double soniya = 20);

}  // namespace zarvo::test
