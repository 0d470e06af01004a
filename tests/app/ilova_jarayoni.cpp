/*
 * Runs the application as a child process in a prepared environment and drives it from outside
 * through the X server, as a user would. The environment and stored settings have to be set up
 * before the process is spawned, because it inherits them at that moment. Windows are found by
 * title on a new connection each time, so no window handle is kept between steps. The waiting
 * helpers repeat such a look until it succeeds or the time runs out, and input helpers report that
 * the events were sent, not that the application has acted on them.
 */
#include "app/ilova_jarayoni.h"

// Before Xlib, whose None and Bool macros would rename GoogleTest's own.
#include <gtest/gtest.h>

#include <QImage>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/atomic_file.h"
#include "core/clock.h"
#include "core/defaults.h"
#include "core/yollar.h"
#include "platform/x11/x11_test_clients.h"

extern char** environ;

namespace zarvo::test {

// The variables are held in env_, so they last as long as this object, which therefore has to
// outlive the start of the application. The runtime directory gets mode 0700 because the XDG
// specification demands access for its owner alone.
IlovaMuhiti::IlovaMuhiti(const std::string& mikrofon) {
  ::chmod(ishVaqti_.path().c_str(), 0700);
  env_.push_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", ishVaqti_.path().string()));
  // The helpers here see X11 windows only, so Qt must not choose Wayland where both are available.
  env_.push_back(std::make_unique<ScopedEnv>("QT_QPA_PLATFORM", "xcb"));
  // Points the proxies at a local port where normally nothing listens, so a request through them
  // fails quickly instead of leaving the machine. Programs differ in which spelling they read,
  // hence both cases.
  for (const char* v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"})
    env_.push_back(std::make_unique<ScopedEnv>(v, "http://127.0.0.1:9"));
  // An inherited exception list would let some hosts bypass the proxy set above.
  env_.push_back(std::make_unique<ScopedEnv>("no_proxy", std::nullopt));
  env_.push_back(std::make_unique<ScopedEnv>("NO_PROXY", std::nullopt));
  Defaults s(Yollar::sozlamalar());
  s.setBool("didOnboard", true);
  s.setDouble("oxirgiTekshiruv", Clock::system().wall());
  // An empty argument leaves the key unwritten instead of storing an empty name.
  if (!mikrofon.empty()) s.setText("mic.uid", mikrofon);
  kursorniChetga();
}

namespace {

// Returns what the command prints, without trailing newlines and spaces so that it can go into
// another command. The arguments pass through a shell and must already be fit for one. If the
// command cannot start or prints nothing, the result is empty.
std::string pactl(const std::string& args) {
  std::string out;
  if (FILE* p = ::popen(("pactl " + args).c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace

// The process id in the name keeps the sources of test runs going on at the same time apart.
PipeManba::PipeManba(const std::string& fifo) : nom_("zarvo_e2e_" + std::to_string(::getpid())) {
  // Loading prints the module's number, which is kept for unloading. Whoever writes to the pipe
  // must match the format: 16000 samples of 4 bytes on one channel are 64000 bytes a second.
  modul_ = pactl("load-module module-pipe-source source_name=" + nom_ + " file=" + fifo +
                 " format=float32le rate=16000 channels=1");
}

PipeManba::~PipeManba() {
  // An empty number means that loading failed, so there is nothing to unload.
  if (!modul_.empty()) pactl("unload-module " + modul_);
}

namespace {

#ifdef ZARVO_SANITIZED
// A constant rather than an #ifdef around its use, so that the code depending on it is compiled in
// every build.
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

// True when the variable already sends reports to a file of the caller's choosing, which must then
// stay in force.
bool logPathBor(const char* ozgaruvchi) {
  const char* v = std::getenv(ozgaruvchi);
  return v && std::string(v).find("log_path=") != std::string::npos;
}

// The environment with ASAN_OPTIONS sending reports into papka (each process its own file).
std::vector<std::string> hisobotliMuhit(const std::filesystem::path& papka) {
  std::vector<std::string> muhit;
  std::string asan = "ASAN_OPTIONS=";
  for (char** e = environ; *e; ++e) {
    const std::string qator(*e);
    // The existing options are kept and extended: "ASAN_OPTIONS=a=1" ends as
    // "ASAN_OPTIONS=a=1:log_path=...". The old entry is left out of the list, so the variable does
    // not appear twice.
    if (qator.rfind("ASAN_OPTIONS=", 0) == 0) asan = qator + ":";
    else muhit.push_back(qator);
  }
  muhit.push_back(asan + "log_path=" + (papka / "hisobot").string());
  return muhit;
}

std::string papkadagiMatn(const std::filesystem::path& papka) {
  std::string matn;
  std::error_code ec;
  // With the error code, a directory that cannot be opened gives empty text instead of an
  // exception.
  for (const auto& f : std::filesystem::directory_iterator(papka, ec)) {
    std::ifstream in(f.path());
    std::stringstream s;
    s << in.rdbuf();
    matn += s.str();
  }
  return matn;
}

}  // namespace

IlovaJarayoni::IlovaJarayoni(const std::string& dastur, const std::vector<std::string>& args) {
  // The array borrows the strings' own memory and ends with a null pointer, as posix_spawn
  // expects. The casts only satisfy its signature; it does not change the arguments.
  std::vector<char*> argv{const_cast<char*>(dastur.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The pointers in envp lead into these strings, so the list is complete before they are taken
  // and stays alive until the spawn.
  std::vector<std::string> muhit;
  std::vector<char*> envp;
  // Reports are collected here only in a sanitizer build whose caller has not already chosen a
  // place for them.
  if (kSanitizerBuild && !logPathBor("ASAN_OPTIONS") && !logPathBor("LSAN_OPTIONS")) {
    hisobotlar_.emplace();
    muhit = hisobotliMuhit(hisobotlar_->path());
    for (auto& m : muhit) envp.push_back(m.data());
    envp.push_back(nullptr);
  }
  char** env = hisobotlar_ ? envp.data() : environ;
  // The program is given as a path, since this call does not search PATH. After a failed spawn the
  // pid has no defined value, so it is set to -1, which the other methods read as no process.
  if (::posix_spawn(&pid_, dastur.c_str(), nullptr, nullptr, argv.data(), env) != 0) pid_ = -1;
}

// Also collects the exit status, so the call that first finds the process ended changes the state.
// A reaped pid may be given to another process, and setting it to -1 keeps later signals from
// reaching that one.
bool IlovaJarayoni::tirikmi() {
  if (pid_ < 0) return false;
  int status;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    // Death by a signal is reported the way shells do it: SIGTERM, number 15, gives 143.
    holat_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

std::optional<int> IlovaJarayoni::tugashiniKut(double soniya) {
  // The result of the wait is not needed: if time runs out, holat_ is still empty, and that is the
  // answer.
  waitFor([this] { return !tirikmi(); }, soniya);
  return holat_;
}

// Asks the process to end and allows it 10 seconds, since a normal exit is when leak reports are
// written. After SIGKILL the blocking wait reaps it, so no zombie remains.
IlovaJarayoni::~IlovaJarayoni() {
  if (pid_ >= 0) {
    ::kill(pid_, SIGTERM);
    if (!waitFor([this] { return !tirikmi(); }, 10)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Read only after the process has ended, when its reports are complete. A report fails the test
  // even if all its own checks passed.
  if (hisobotlar_) {
    const std::string hisobot = papkadagiMatn(hisobotlar_->path());
    EXPECT_TRUE(hisobot.empty()) << "the application's sanitizer report:\n" << hisobot;
  }
}


// Searches all the text logMatni() returns on each try, so a match that is already there at the
// call counts at once.
bool logdaKut(const std::string& text, double soniya) {
  return waitFor([&] { return logMatni().find(text) != std::string::npos; }, soniya);
}

namespace {

// One connection per call: the helpers are used between the application's steps, not in loops.
// A window may go away between listing it and reading it; that is an answer, not a reason for
// Xlib's default handler to end the test process (and leave the application running).
int xatoniOtkaz(Display*, XErrorEvent*) { return 0; }

struct Ulanish {
  // The comma operator installs the error handler before the connection is opened. The handler
  // applies to the whole process and stays after this object is gone. A failed open leaves a null
  // pointer, which the users of this type check.
  Display* dpy = (XSetErrorHandler(xatoniOtkaz), XOpenDisplay(nullptr));
  ~Ulanish() {
    if (dpy) XCloseDisplay(dpy);
  }
};

std::optional<std::string> oynaNomi(Display* dpy, Window w) {
  const Atom netNom = XInternAtom(dpy, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom tur;
  int format;
  unsigned long soni, qoldi;
  unsigned char* data = nullptr;
  // The length is counted in units of 32 bits, so up to 4096 bytes of the title are read. A window
  // without this property gives null data and so no title.
  if (XGetWindowProperty(dpy, w, netNom, 0, 1024, False, utf8, &tur, &format, &soni, &qoldi, &data) != Success ||
      !data)
    return std::nullopt;
  std::string nom(reinterpret_cast<char*>(data), soni);
  XFree(data);
  return nom;
}

// The mapped children of the root window with their titles, bottom to top.
std::vector<std::pair<Window, std::string>> koringanOynalar(Display* dpy) {
  std::vector<std::pair<Window, std::string>> natija;
  Window ildiz, ota, *bolalar = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &ildiz, &ota, &bolalar, &n)) return natija;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    // The window may have gone since the list was made, in which case the attributes cannot be
    // read and it is skipped.
    if (!XGetWindowAttributes(dpy, bolalar[i], &a) || a.map_state != IsViewable) continue;
    // Only direct children of the root are examined, so a title on a window nested deeper, such as
    // inside a window manager's frame, is not found.
    if (auto nom = oynaNomi(dpy, bolalar[i])) natija.emplace_back(bolalar[i], *nom);
  }
  if (bolalar) XFree(bolalar);
  return natija;
}

std::optional<XOyna> top(Display* dpy, const std::string& nom) {
  auto oynalar = koringanOynalar(dpy);
  // The list runs from bottom to top, so going backwards finds the uppermost of several windows
  // with the same title.
  for (auto it = oynalar.rbegin(); it != oynalar.rend(); ++it) {
    if (it->second != nom) continue;
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, it->first, &a)) continue;
    XOyna o{it->first, 0, 0, a.width, a.height};
    Window bola;
    // The position in the attributes is relative to the parent and includes the border;
    // translating the window's own origin gives the screen position of its contents.
    XTranslateCoordinates(dpy, it->first, DefaultRootWindow(dpy), 0, 0, &o.x, &o.y, &bola);
    return o;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> oynaNomlari() {
  std::vector<std::string> nomlar;
  Ulanish u;
  if (!u.dpy) return nomlar;
  for (auto& [w, nom] : koringanOynalar(u.dpy)) nomlar.push_back(nom);
  return nomlar;
}

std::optional<XOyna> oynaniTop(const std::string& nom) {
  Ulanish u;
  if (!u.dpy) return std::nullopt;
  return top(u.dpy, nom);
}

// With `korinsin` false it waits for the window to go away, and one that was not shown at all
// satisfies it at once.
bool oynaniKut(const std::string& nom, bool korinsin, double soniya) {
  return waitFor([&] { return oynaniTop(nom).has_value() == korinsin; }, soniya);
}

// Waits until two looks half a second apart find the same size. The first look has nothing to
// compare with, so success takes at least about a second. The position is not compared, and a
// window that vanishes in between starts the comparison over.
std::optional<XOyna> tinchOyna(const std::string& nom, double soniya) {
  std::optional<XOyna> oldingi;
  const bool tinch = waitFor(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        auto o = oynaniTop(nom);
        const bool bir = o && oldingi && o->eni == oldingi->eni && o->boyi == oldingi->boyi;
        oldingi = o;
        return bir;
      },
      soniya);
  return tinch ? oldingi : std::nullopt;
}

// Besides a window, X may report no focus (0) or that focus follows the pointer (1); neither is
// the id of a real window.
unsigned long fokusdagiOyna() {
  Ulanish u;
  if (!u.dpy) return 0;
  Window w = 0;
  int qaytish;
  XGetInputFocus(u.dpy, &w, &qaytish);
  return w;
}

bool fokusda(const std::string& nom, double soniya) {
  return waitFor(
      [&] {
        auto o = oynaniTop(nom);
        // The focus has to be on the titled window itself; focus on a child window inside it does
        // not match.
        return o && fokusdagiOyna() == o->id;
      },
      soniya);
}

void tugmalarBos(const std::vector<unsigned long>& keysyms) {
  TestKeyboard kb;
  kb.tap(keysyms);
}

namespace {

void bos(Display* dpy, int x, int y) {
  // A button event happens wherever the pointer is, so the move has to come first. The final sync
  // makes sure the server has processed all three before the caller closes the connection.
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XSync(dpy, False);
}

}  // namespace

bool oynadaBos(const std::string& nom, int x, int y) {
  Ulanish u;
  if (!u.dpy) return false;
  auto o = top(u.dpy, nom);
  if (!o) return false;
  // The point is counted from the top left of the window's contents: for a window at (100, 50),
  // the point (10, 20) is clicked at (110, 70) on the screen.
  bos(u.dpy, o->x + x, o->y + y);
  return true;
}

bool popupniKut(const std::string& nom, double soniya) {
  return waitFor(
      [&] {
        Ulanish u;
        if (!u.dpy) return false;
        for (const auto& [w, n] : koringanOynalar(u.dpy)) {
          XWindowAttributes a;
          // Popups bypass the window manager through override_redirect, which tells them from an
          // ordinary window with the same title.
          if (n == nom && XGetWindowAttributes(u.dpy, w, &a) && a.override_redirect) return true;
        }
        return false;
      },
      soniya);
}

bool ekrandaBos(int x, int y) {
  Ulanish u;
  if (!u.dpy) return false;
  bos(u.dpy, x, y);
  return true;
}

// The pointer's position belongs to the server and outlasts a test, so it is put in the corner
// rather than left where the last click was.
void kursorniChetga() {
  Ulanish u;
  if (!u.dpy) return;
  XTestFakeMotionEvent(u.dpy, -1, 0, 0, CurrentTime);
  XSync(u.dpy, False);
}

// A negative `qadam` turns the wheel up and a positive one down: -3 sends three clicks of button
// 4. Zero only moves the pointer.
bool oynadaAylantir(const std::string& nom, int x, int y, int qadam) {
  Ulanish u;
  if (!u.dpy) return false;
  auto o = top(u.dpy, nom);
  if (!o) return false;
  XTestFakeMotionEvent(u.dpy, -1, o->x + x, o->y + y, CurrentTime);
  // X reports the wheel as buttons 4 (up) and 5 (down).
  const unsigned tugma = qadam < 0 ? 4 : 5;
  for (int i = 0; i < std::abs(qadam); ++i) {
    XTestFakeButtonEvent(u.dpy, tugma, True, CurrentTime);
    XTestFakeButtonEvent(u.dpy, tugma, False, CurrentTime);
  }
  XSync(u.dpy, False);
  return true;
}

// Sends the close request a window manager would send, so the application runs its own handling of
// it and may keep the window, unlike destroying the window from here.
bool oynaniYop(const std::string& nom) {
  Ulanish u;
  if (!u.dpy) return false;
  auto o = top(u.dpy, nom);
  if (!o) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = o->id;
  e.xclient.message_type = XInternAtom(u.dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(u.dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the event goes to the client that created the window.
  XSendEvent(u.dpy, o->id, False, NoEventMask, &e);
  XSync(u.dpy, False);
  return true;
}

std::filesystem::path artefaktlar() {
  const std::filesystem::path papka = ZARVO_ARTEFAKTLAR;
  std::filesystem::create_directories(papka);
  return papka;
}

namespace {

// The screen's pixels where the titled window lies: what the user sees, with whatever lies on top of
// it; a null image when no such window is shown or its pixels cannot be read.
QImage oynaPiksellari(const std::string& nom) {
  Ulanish u;
  if (!u.dpy) return {};
  auto o = top(u.dpy, nom);
  if (!o || o->eni <= 0 || o->boyi <= 0) return {};
  // If the window lies partly off the screen, the server refuses the request; the error handler
  // swallows the error and the null result is returned as a null image.
  XImage* x = XGetImage(u.dpy, DefaultRootWindow(u.dpy), o->x, o->y, unsigned(o->eni), unsigned(o->boyi), AllPlanes,
                        ZPixmap);
  if (!x) return {};
  QImage rasm(o->eni, o->boyi, QImage::Format_RGB32);
  for (int y = 0; y < o->boyi; ++y)
    for (int xi = 0; xi < o->eni; ++xi) {
      const unsigned long p = XGetPixel(x, xi, y);
      // The shifts fit a visual with 8 bits per channel and red on top: 0x336699 gives red 0x33,
      // green 0x66 and blue 0x99.
      rasm.setPixel(xi, y, qRgb(int((p & x->red_mask) >> 16), int((p & x->green_mask) >> 8), int(p & x->blue_mask)));
    }
  XDestroyImage(x);
  return rasm;
}

// No path is returned for a null image or a failed write, so a returned path names a file that was
// written.
std::optional<std::filesystem::path> saqla(const QImage& rasm, const std::string& fayl) {
  if (rasm.isNull()) return std::nullopt;
  const auto yol = artefaktlar() / fayl;
  if (!rasm.save(QString::fromStdString(yol.string()), "PNG")) return std::nullopt;
  return yol;
}

}  // namespace

std::optional<std::filesystem::path> ekranRasmi(const std::string& nom, const std::string& fayl) {
  return saqla(oynaPiksellari(nom), fayl);
}

// A window mapped but not painted yet shows its background alone.
static bool birRangli(const QImage& rasm) {
  // Reads the first pixel without checking, so the image must not be null.
  const QRgb birinchi = rasm.pixel(0, 0);
  for (int y = 0; y < rasm.height(); ++y) {
    for (int x = 0; x < rasm.width(); ++x) {
      if (rasm.pixel(x, y) != birinchi) return false;
    }
  }
  return true;
}

std::optional<std::filesystem::path> rasmniKut(const std::string& nom, const std::string& fayl,
                                               const std::function<bool(const QImage&)>& shart,
                                               double soniya) {
  QImage oldingi;
  const bool tinch = waitFor(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QImage hozir = oynaPiksellari(nom);
        // The order matters: the null check guards the pixel reads, and `shart` is asked only
        // about a painted image equal to the one before it. The first look cannot succeed, as the
        // previous image is still null.
        const bool bir = !hozir.isNull() && !birRangli(hozir) && hozir == oldingi && shart(hozir);
        oldingi = std::move(hozir);
        return bir;
      },
      soniya);
  // On success `oldingi` holds the very image that passed, so what is saved is what was checked
  // and not a later capture.
  return tinch ? saqla(oldingi, fayl) : std::nullopt;
}

std::optional<std::filesystem::path> tinchRasm(const std::string& nom, const std::string& fayl,
                                               const std::optional<std::filesystem::path>& farqli,
                                               double soniya) {
  // Without an earlier picture this is a null image, from which any captured one differs, so only
  // the steadiness is left to wait for.
  const QImage eski = farqli ? QImage(QString::fromStdString(farqli->string())) : QImage();
  return rasmniKut(nom, fayl, [&](const QImage& rasm) { return rasm != eski; }, soniya);
}

bool sozlamalarniOch(double soniya) {
  const auto oyna = oynaniTop("Zarvo");
  if (!oyna) return false;
  return waitFor(
      [&] {
        // The button is addressed from the right edge: in a window 400 wide the click lands at x =
        // 373. The width is read once, before the loop. A click may come before the application is
        // ready for it, so it is repeated whenever a second passes without the settings window.
        oynadaBos("Zarvo", oyna->eni - 27, 45);
        return oynaniKut("Sozlamalar", true, 1);
      },
      soniya);
}

void hotkeyBos() {
  TestKeyboard kb;
  // The same combination that the default shortcut uses, sent as key events through the X server.
  kb.tap({XK_Control_L, XK_Alt_L, XK_d});
}

}  // namespace zarvo::test
